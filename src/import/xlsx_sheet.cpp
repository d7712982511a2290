#include "import/xlsx_sheet.h"

#include "base/zip_memory.h"

#include <unzip.h>

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::string_view_literals;

namespace {

struct ZipCloser
{
    void operator()(unzFile zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<std::remove_pointer_t<unzFile>, ZipCloser>;

// Unpacks one part of the zip, handing each piece to `take`; false (with the error) when
// it is missing, too big or damaged, and false without an error when `take` stops it. A
// part the zip declares too big is not unpacked.
bool streamPart(unzFile zip, const QString& name, QString& error, const std::function<bool(const char*, int)>& take,
                const std::function<void(qint64 done, qint64 declared)>& progress = {})
{
    constexpr int kCaseSensitive = 1;
    if (unzLocateFile(zip, name.toUtf8().constData(), kCaseSensitive) != UNZ_OK)
        return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        error = u"工作簿中的 %1 已损坏"_s.arg(name);
        return false;
    }
    const QString tooBig =
        u"工作簿中的 %1 解开后太大（超过 %2 MB），不会是账单。"_s.arg(name).arg(kMaxXlsxPartBytes / (1024 * 1024));
    if (info.uncompressed_size > ZPOS64_T(kMaxXlsxPartBytes)) {
        error = tooBig;
        return false;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        error = u"工作簿中的 %1 无法解开"_s.arg(name);
        return false;
    }
    qint64 total = 0;
    char buffer[65536];
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
        if (n < 0) {
            unzCloseCurrentFile(zip);
            error = u"工作簿中的 %1 已损坏"_s.arg(name);
            return false;
        }
        if (n == 0)
            break;
        total += n;
        if (total > kMaxXlsxPartBytes) {
            unzCloseCurrentFile(zip);
            error = tooBig;
            return false;
        }
        if (!take(buffer, n)) {
            unzCloseCurrentFile(zip);
            return false;
        }
        if (progress)
            progress(total, qint64(info.uncompressed_size));
    }
    // Closing after the last byte checks the part's CRC.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        error = u"工作簿中的 %1 已损坏"_s.arg(name);
        return false;
    }
    return true;
}

// Reads one small part of the zip whole; nothing when it is missing, too big or damaged.
std::optional<QByteArray> readPart(unzFile zip, const QString& name, QString& error)
{
    QByteArray bytes;
    if (!streamPart(zip, name, error, [&](const char* data, int n) {
            bytes.append(data, n);
            return true;
        }))
        return std::nullopt;
    return bytes;
}

// The first sheet's part name, as the workbook and its relations name it.
QString firstSheetPart(unzFile zip, QString& error)
{
    const auto workbook = readPart(zip, u"xl/workbook.xml"_s, error);
    const auto rels = readPart(zip, u"xl/_rels/workbook.xml.rels"_s, error);
    if (!workbook || !rels)
        return u"xl/worksheets/sheet1.xml"_s;
    QString id;
    QXmlStreamReader wb(*workbook);
    while (!wb.atEnd() && id.isEmpty()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == u"sheet"_s) {
            for (const QXmlStreamAttribute& a : wb.attributes()) {
                if (a.name() == u"id"_s)
                    id = a.value().toString();
            }
        }
    }
    QXmlStreamReader rel(*rels);
    while (!rel.atEnd()) {
        rel.readNext();
        if (rel.isStartElement() && rel.name() == u"Relationship"_s && rel.attributes().value(u"Id"_s) == id) {
            QString target = rel.attributes().value(u"Target"_s).toString();
            if (target.startsWith(u'/'))
                return target.mid(1);
            return u"xl/"_s + target;
        }
    }
    return u"xl/worksheets/sheet1.xml"_s;
}

// ---------------------------------------------------------------------------------------
// The shared strings and the sheet are scanned by hand over their UTF-8 bytes: a bill's
// sheet has about a million cells, and a general XML reader builds a token, its name and
// its attributes as strings for every one of them. The scan below checks what makes the
// bytes XML (tags that nest and close, attributes in quotes, known entities, UTF-8 texts)
// and hands on only the elements and texts a sheet is read from.

constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether `c` ends a tag's or an attribute's name.
constexpr bool endsName(char c)
{
    return isBlank(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}

constexpr bool startsName(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

// The name without its namespace prefix: "x:row" is a "row".
std::string_view localName(std::string_view name)
{
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Whether an end tag's name is the open element's. Names are short: compared here rather
// than by a call to memcmp().
bool sameName(const std::string& open, std::string_view name)
{
    if (open.size() != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (open[i] != name[i])
            return false;
    }
    return true;
}

// Where the byte c first is in [b, e), or nullptr. Most texts of a sheet are a few bytes
// long: they are looked through here before memchr() is called.
const char* findByte(const char* b, const char* e, char c)
{
    for (const char* stop = std::min(e, b + 16); b < stop; ++b) {
        if (*b == c)
            return b;
    }
    return b < e ? static_cast<const char*>(std::memchr(b, c, size_t(e - b))) : nullptr;
}

// Where `what` starts in [b, e), or nullptr.
const char* findIn(const char* b, const char* e, std::string_view what)
{
    const qsizetype at = QByteArrayView(b, e - b).indexOf(QByteArrayView(what.data(), qsizetype(what.size())));
    return at < 0 ? nullptr : b + at;
}

// Calls fn(name, value) for every attribute of a tag, from just after the tag's name to
// its closing '>' or "/>". The scan has checked the tag already; the value is as written.
template <class Fn> void forEachAttribute(const char* p, const char* e, Fn fn)
{
    for (;;) {
        while (p < e && isBlank(*p))
            ++p;
        if (p >= e || *p == '/' || *p == '>')
            return;
        const char* name = p;
        while (!endsName(*p))
            ++p;
        const std::string_view key(name, size_t(p - name));
        while (*p != '"' && *p != '\'')
            ++p;
        const char quote = *p++;
        const char* value = p;
        while (*p != quote)
            ++p;
        fn(key, std::string_view(value, size_t(p - value)));
        ++p;
    }
}

// A UTF-16 text that grows at its end and keeps its room when emptied, so that a row's
// texts, decoded into it row after row, allocate nothing once it is big enough.
class TextBuffer
{
public:
    qsizetype size() const { return used_; }
    const QChar* data() const { return text_.constData(); }
    QChar* data() { return text_.data(); }
    QChar at(qsizetype i) const { return text_.at(i); }
    void clear() { used_ = 0; }
    void truncate(qsizetype size) { used_ = size; }
    // Room for n more characters at the end; grow() then says how far they were filled.
    QChar* room(qsizetype n)
    {
        if (text_.size() - used_ < n)
            text_.resize(std::max(text_.size() * 2, used_ + n + 256));
        return text_.data() + used_;
    }
    void grow(const QChar* end) { used_ = end - text_.constData(); }
    void append(char32_t c)
    {
        QChar* out = room(2);
        if (c > 0xFFFF) {
            *out++ = QChar(QChar::highSurrogate(c));
            *out++ = QChar(QChar::lowSurrogate(c));
        } else {
            *out++ = QChar(char16_t(c));
        }
        grow(out);
    }
    // Room for n characters in all, taken at once: of a big room only the part written to
    // takes memory, and nothing is copied as the text grows.
    void reserve(qsizetype n)
    {
        if (text_.size() < n)
            text_.resize(n);
    }
    // The text as a string; the buffer is empty after.
    QString take()
    {
        text_.resize(used_);
        used_ = 0;
        return std::move(text_);
    }

private:
    QString text_;
    qsizetype used_ = 0;
};

// The value of a hexadecimal digit, or -1.
constexpr int hexValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// The character an entity ("amp") or a character reference ("#38", "#x26") stands for;
// 0 for none or for a character XML does not allow.
char32_t entityValue(std::string_view name)
{
    if (name == "amp"sv)
        return U'&';
    if (name == "lt"sv)
        return U'<';
    if (name == "gt"sv)
        return U'>';
    if (name == "quot"sv)
        return U'"';
    if (name == "apos"sv)
        return U'\'';
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x';
    name.remove_prefix(hex ? 2 : 1);
    if (name.empty() || name.size() > 8)
        return 0;
    char32_t value = 0;
    for (const char c : name) {
        const int digit = hexValue(char32_t(c));
        if (digit < 0 || (!hex && digit > 9))
            return 0;
        value = value * (hex ? 16 : 10) + char32_t(digit);
    }
    const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
                         (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
    return allowed ? value : 0;
}

// Decodes an element's text, the UTF-8 bytes [b, e), onto the end of `out`: entities and
// character references become their characters (not in a CDATA section) and line ends
// read as "\n", as XML reads them; a control character other than tab and line end is
// refused, as XML refuses it. Returns why the text cannot be read, or nullptr.
const char16_t* decodeText(const char* b, const char* e, bool cdata, TextBuffer& out, QStringDecoder& utf8)
{
    while (b < e) {
        // Up to the next byte that needs more than UTF-8 decoding: a '&', a carriage
        // return, or a control character XML does not allow in a text.
        const char* p = b;
        for (; p < e; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x20 ? c != '\t' && c != '\n' : c == '&' && !cdata)
                break;
        }
        if (p > b) {
            out.grow(utf8.appendToBuffer(out.room(p - b + 1), QByteArrayView(b, p - b)));
            if (utf8.hasError())
                return u"文字不是有效的 UTF-8";
        }
        if (p == e)
            break;
        if (*p == '\r') {
            out.append(U'\n');
            b = p + 1;
            if (b < e && *b == '\n')
                ++b;
            continue;
        }
        if (*p != '&')
            return u"文字中有不允许的控制字符";
        const char* semicolon = static_cast<const char*>(std::memchr(p, ';', size_t(e - p)));
        const char32_t c = semicolon ? entityValue(std::string_view(p + 1, size_t(semicolon - p - 1))) : 0;
        if (c == 0)
            return u"文字中有无法识别的 & 转义";
        out.append(c);
        b = semicolon + 1;
    }
    return nullptr;
}

// Turns the escapes "_xHHHH_" that a spreadsheet program writes for a character XML cannot
// hold (a carriage return, a control character; "_x005F_" for an underscore that would
// start one) back into their characters, in place in [text, text + length). Returns the
// text's new length.
qsizetype unescapeCharacters(QChar* text, qsizetype length)
{
    qsizetype in = QStringView(text, length).indexOf(u"_x");
    if (in < 0)
        return length;
    qsizetype out = in;
    while (in < length) {
        if (text[in] == u'_' && in + 6 < length && text[in + 1] == u'x' && text[in + 6] == u'_') {
            char16_t value = 0;
            int digits = 0;
            for (; digits < 4; ++digits) {
                const int digit = hexValue(text[in + 2 + digits].unicode());
                if (digit < 0)
                    break;
                value = char16_t(value * 16 + digit);
            }
            if (digits == 4) {
                text[out++] = QChar(value);
                in += 7;
                continue;
            }
        }
        text[out++] = text[in++];
    }
    return out;
}

// The scan of one part's XML. The handler is told of every element's start and end (by
// its name without prefix) and, where it wants it, of the text inside:
//   void start(std::string_view name, const char* attributes, const char* tagEnd, bool selfClosing);
//   void end(std::string_view name);
//   bool wantsText() const;
//   const char16_t* text(const char* b, const char* e, bool cdata); // why not, or nullptr
template <class Handler> class XmlScan
{
public:
    // `earlyEnd` is the reason given for a part that ends before its XML does.
    XmlScan(Handler& handler, const char16_t* earlyEnd) : handler_(handler), earlyEnd_(earlyEnd) {}

    // Takes the part's next bytes. What they end with and the scan cannot take yet (a tag
    // or a text cut in two) waits for the bytes that follow. False after a fault.
    bool feed(const char* data, qsizetype n);
    // Says the part has ended: false if it ended early or held a fault.
    bool finish()
    {
        if (error_.isEmpty())
            scan(carry_.cbegin(), carry_.cend(), true);
        return error_.isEmpty();
    }
    // Why the XML is refused; empty while it is fine.
    const QString& error() const { return error_; }

private:
    // Scans the bytes [p, e) that follow those scanned before. Returns where it stopped:
    // at e, or at the start of a piece that is not whole yet, to be scanned again with the
    // bytes that follow it; `last` says that none follow.
    const char* scan(const char* p, const char* e, bool last);
    const char* fail(const char16_t* why, const char* at)
    {
        error_ = QString::fromUtf16(why);
        return at;
    }
    // A piece cut by the end of the bytes: it waits for the next ones, or is a fault.
    const char* cut(const char* at, bool last) { return last ? fail(earlyEnd_, at) : at; }
    const char* startTag(const char* p, const char* e, bool last);
    const char* endTag(const char* p, const char* e, bool last);

    Handler& handler_;
    const char16_t* earlyEnd_;
    // The names of the open elements, prefixes included; the first depth_ are open.
    std::vector<std::string> open_;
    size_t depth_ = 0;
    bool rootSeen_ = false;
    bool started_ = false;
    QByteArray carry_; // the start of a piece not yet whole
    QString error_;
};

// No workbook part nests its elements anywhere near this deep; a part that does is refused,
// so that a small zip cannot unpack into millions of open elements to be remembered.
constexpr size_t kMaxDepth = 256;

// No piece of a part (a tag, a text) comes near this; a part with a longer one is not read
// on, so that a damaged part is not gathered whole in memory waiting for its end.
constexpr qsizetype kMaxPieceBytes = 8 * 1024 * 1024;

template <class Handler> bool XmlScan<Handler>::feed(const char* data, qsizetype n)
{
    qsizetype used = 0;
    // A cut piece is joined with the next bytes a little at a time (doubling), so that
    // once it is whole the rest of the bytes are scanned where they lie.
    while (!carry_.isEmpty() && used < n && error_.isEmpty()) {
        const qsizetype more = std::min<qsizetype>(n - used, std::max<qsizetype>(carry_.size(), 256));
        carry_.append(data + used, more);
        used += more;
        const char* stop = scan(carry_.cbegin(), carry_.cend(), false);
        carry_.remove(0, stop - carry_.cbegin());
    }
    if (used < n && error_.isEmpty()) {
        const char* stop = scan(data + used, data + n, false);
        carry_.append(stop, data + n - stop);
    }
    if (error_.isEmpty() && carry_.size() > kMaxPieceBytes)
        error_ = u"有一段过长"_s;
    return error_.isEmpty();
}

template <class Handler> const char* XmlScan<Handler>::scan(const char* p, const char* e, bool last)
{
    if (!started_) {
        if (e - p < 3 && !last)
            return p;
        if (e - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3; // a byte order mark
        started_ = true;
    }
    while (p < e) {
        if (*p != '<') {
            const char* lt = findByte(p, e, '<');
            const char* end = lt ? lt : e;
            if (depth_ == 0) {
                // Outside the root element only blanks may stand: other bytes are no XML.
                if (!std::all_of(p, end, isBlank))
                    return fail(u"内容不是 XML", p);
            } else if (!lt && !last) {
                return p;
            } else if (handler_.wantsText()) {
                if (const char16_t* why = handler_.text(p, end, false))
                    return fail(why, p);
            }
            p = end;
            continue;
        }
        if (e - p < 2)
            return cut(p, last);
        const char* next = nullptr;
        if (p[1] == '?') { // a processing instruction or the XML declaration
            const char* close = findIn(p + 2, e, "?>"sv);
            if (!close)
                return cut(p, last);
            next = close + 2;
        } else if (p[1] == '!') {
            const std::string_view head(p, size_t(std::min<ptrdiff_t>(e - p, 9)));
            if (head.starts_with("<!--"sv)) {
                const char* close = findIn(p + 4, e, "-->"sv);
                if (!close)
                    return cut(p, last);
                next = close + 3;
            } else if (head == "<![CDATA["sv) {
                if (depth_ == 0)
                    return fail(u"内容不是 XML", p);
                const char* close = findIn(p + 9, e, "]]>"sv);
                if (!close)
                    return cut(p, last);
                if (handler_.wantsText()) {
                    if (const char16_t* why = handler_.text(p + 9, close, true))
                        return fail(why, p);
                }
                next = close + 3;
            } else if (head.size() < 9 && ("<![CDATA["sv.starts_with(head) || "<!--"sv.starts_with(head))) {
                return cut(p, last);
            } else {
                // A document type could declare entities of its own; no workbook has one.
                return fail(u"含有不支持的声明", p);
            }
        } else if (p[1] == '/') {
            next = endTag(p, e, last);
        } else {
            next = startTag(p, e, last);
        }
        if (next == p || !error_.isEmpty())
            return p;
        p = next;
    }
    if (last && (!rootSeen_ || depth_ > 0))
        return fail(earlyEnd_, e);
    return e;
}

template <class Handler> const char* XmlScan<Handler>::endTag(const char* p, const char* e, bool last)
{
    const char* name = p + 2;
    const char* q = name;
    while (q < e && !endsName(*q))
        ++q;
    const std::string_view qualified(name, size_t(q - name));
    while (q < e && isBlank(*q))
        ++q;
    if (q == e)
        return cut(p, last);
    if (*q != '>' || qualified.empty())
        return fail(u"结束标签有误", p);
    if (depth_ == 0 || !sameName(open_[depth_ - 1], qualified))
        return fail(u"标签没有配对", p);
    --depth_;
    handler_.end(localName(qualified));
    return q + 1;
}

template <class Handler> const char* XmlScan<Handler>::startTag(const char* p, const char* e, bool last)
{
    const char* name = p + 1;
    if (!startsName(*name))
        return fail(u"内容不是 XML", p);
    const char* q = name;
    while (q < e && !endsName(*q))
        ++q;
    const char* attributes = q;
    bool selfClosing = false;
    for (;;) {
        const char* blank = q;
        while (q < e && isBlank(*q))
            ++q;
        if (q == e)
            return cut(p, last);
        if (*q == '>')
            break;
        if (*q == '/') {
            if (q + 1 == e)
                return cut(p, last);
            if (q[1] != '>')
                return fail(u"标签有误", p);
            selfClosing = true;
            break;
        }
        // An attribute: a blank before it, a name, '=' and a value in quotes.
        if (q == blank || !startsName(*q))
            return fail(u"标签的属性有误", p);
        while (q < e && !endsName(*q))
            ++q;
        while (q < e && isBlank(*q))
            ++q;
        if (q == e)
            return cut(p, last);
        if (*q != '=')
            return fail(u"标签的属性有误", p);
        ++q;
        while (q < e && isBlank(*q))
            ++q;
        if (q == e)
            return cut(p, last);
        if (*q != '"' && *q != '\'')
            return fail(u"标签的属性有误", p);
        const char quote = *q++;
        while (q < e && *q != quote && *q != '<')
            ++q;
        if (q == e)
            return cut(p, last);
        if (*q == '<')
            return fail(u"标签的属性有误", p);
        ++q;
    }
    if (depth_ == 0 && rootSeen_)
        return fail(u"有多个根元素", p);
    rootSeen_ = true;
    const std::string_view qualified(name, size_t(attributes - name));
    const std::string_view local = localName(qualified);
    if (!selfClosing) {
        if (depth_ == kMaxDepth)
            return fail(u"元素嵌套过深", p);
        if (open_.size() == depth_)
            open_.emplace_back();
        open_[depth_++].assign(qualified);
    }
    handler_.start(local, attributes, q, selfClosing);
    if (selfClosing)
        handler_.end(local);
    return q + (selfClosing ? 2 : 1);
}

// The shared strings of a workbook: all their texts in one string, each an (offset,
// length) into it. A part is at most kMaxXlsxPartBytes, so 32 bits hold both.
struct SharedStrings
{
    struct Item
    {
        quint32 offset = 0;
        quint32 length = 0;
    };
    QString pool;
    std::vector<Item> items;
};

// Collects the shared strings: the text of an <si> is its <t>, or the <t> of each of its
// rich-text runs joined; phonetic hints (<rPh>) are no part of it.
class SharedStringScan
{
public:
    // A text has no more characters than its UTF-8 bytes: the part's size is room enough.
    explicit SharedStringScan(qsizetype partBytes) : partBytes_(partBytes) { text_.reserve(partBytes + 1); }

    void start(std::string_view name, const char* attributes, const char* tagEnd, bool)
    {
        if (name == "si"sv) {
            inItem_ = true;
            itemStart_ = text_.size();
            phonetic_ = 0;
        } else if (inItem_ && name == "t"sv) {
            collecting_ = true;
        } else if (inItem_ && name == "rPh"sv) {
            ++phonetic_;
        } else if (name == "sst"sv) {
            // Room for the count the table declares, though not past what its bytes can hold
            // (an item takes at least "<si/>").
            forEachAttribute(attributes, tagEnd, [&](std::string_view key, std::string_view value) {
                if (key == "uniqueCount"sv) {
                    const qint64 count = QByteArrayView(value.data(), qsizetype(value.size())).toLongLong();
                    items_.reserve(size_t(std::clamp<qint64>(count, 0, partBytes_ / 5)));
                }
            });
        }
    }
    void end(std::string_view name)
    {
        if (name == "si"sv && inItem_) {
            text_.truncate(itemStart_ + unescapeCharacters(text_.data() + itemStart_, text_.size() - itemStart_));
            items_.push_back({quint32(itemStart_), quint32(text_.size() - itemStart_)});
            inItem_ = false;
            collecting_ = false;
        } else if (name == "t"sv) {
            collecting_ = false;
        } else if (name == "rPh"sv && phonetic_ > 0) {
            --phonetic_;
        }
    }
    bool wantsText() const { return collecting_ && phonetic_ == 0; }
    const char16_t* text(const char* b, const char* e, bool cdata) { return decodeText(b, e, cdata, text_, utf8_); }

    SharedStrings take()
    {
        SharedStrings strings;
        strings.pool = text_.take();
        strings.items = std::move(items_);
        return strings;
    }

private:
    qsizetype partBytes_;
    QStringDecoder utf8_{QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    TextBuffer text_;
    std::vector<SharedStrings::Item> items_;
    qsizetype itemStart_ = 0;
    bool inItem_ = false;
    bool collecting_ = false;
    int phonetic_ = 0;
};

// The column of a cell reference such as "C12", from 0; -1 for none.
int columnOf(std::string_view ref)
{
    int col = 0;
    for (const char c : ref) {
        if (c < 'A' || c > 'Z')
            break;
        col = col * 26 + (c - 'A' + 1);
        if (col > 16384)
            return -1;
    }
    return col - 1;
}

// Reads the rows of <sheetData>: <row r="N"> holds cells <c r="C12" t="..">, whose value
// is in <v> (for t="s" the number of a shared string, for t="b" 1 or 0) or, for an
// inline string, in the <t> of <is> (rich-text runs joined, phonetic hints left out). A
// formula's <f> is passed over: its cached <v> is the value. Every row is handed on when
// it ends, as views into the shared strings or into the texts decoded for this row.
class SheetRows
{
public:
    SheetRows(const SharedStrings& shared, const SheetRowFn& onRow) : shared_(shared), onRow_(onRow) {}

    void start(std::string_view name, const char* attributes, const char* tagEnd, bool)
    {
        if (!inSheetData_) {
            inSheetData_ = name == "sheetData"sv;
        } else if (name == "row"sv) {
            beginRow(attributes, tagEnd);
        } else if (name == "c"sv && inRow_) {
            beginCell(attributes, tagEnd);
        } else if (inCell_ && (name == "v"sv || name == "t"sv)) {
            collecting_ = true;
        } else if (inCell_ && name == "rPh"sv) {
            ++phonetic_;
        }
    }

    void end(std::string_view name)
    {
        if (name == "c"sv && inCell_)
            endCell();
        else if (name == "v"sv || name == "t"sv)
            collecting_ = false;
        else if (name == "rPh"sv && phonetic_ > 0)
            --phonetic_;
        else if (name == "row"sv && inRow_)
            endRow();
        else if (name == "sheetData"sv)
            inSheetData_ = false;
    }

    bool wantsText() const { return collecting_ && phonetic_ == 0; }

    const char16_t* text(const char* b, const char* e, bool cdata)
    {
        if (type_ != Type::Shared)
            return decodeText(b, e, cdata, text_, utf8_);
        // The number of a shared string: digits, perhaps with blanks around them. Anything
        // else names no string, and the cell is empty.
        for (; b < e; ++b) {
            if (isBlank(*b))
                continue;
            if (*b < '0' || *b > '9' || index_ > (qsizetype(1) << 40)) {
                indexValid_ = false;
                index_ = qsizetype(1) << 50;
                break;
            }
            index_ = index_ * 10 + (*b - '0');
            indexValid_ = true;
        }
        return nullptr;
    }

private:
    enum class Type { Other, Shared, Boolean };
    // A cell of the row being read: its text is at `offset` in the row's texts, or in
    // `base` (the shared strings, or a fixed text) when that is set.
    struct Cell
    {
        int col = 0;
        const QChar* base = nullptr;
        qsizetype offset = 0;
        qsizetype length = 0;
    };

    void beginRow(const char* attributes, const char* tagEnd)
    {
        if (inRow_) // a row inside a row: the outer one ends here
            endRow();
        qint64 r = 0;
        forEachAttribute(attributes, tagEnd, [&](std::string_view key, std::string_view value) {
            if (key != "r"sv)
                return;
            for (const char c : value) {
                if (c < '0' || c > '9' || r > (qint64(1) << 32)) {
                    r = 0;
                    break;
                }
                r = r * 10 + (c - '0');
            }
        });
        rowNumber_ = r > 0 && r < std::numeric_limits<int>::max() ? int(r) : rowNumber_ + 1;
        text_.clear();
        cells_.clear();
        lastCol_ = -1;
        width_ = 0;
        inRow_ = true;
    }

    void beginCell(const char* attributes, const char* tagEnd)
    {
        if (inCell_)
            endCell();
        int col = -1;
        type_ = Type::Other;
        forEachAttribute(attributes, tagEnd, [&](std::string_view key, std::string_view value) {
            if (key == "r"sv)
                col = columnOf(value);
            else if (key == "t"sv)
                type_ = value == "s"sv ? Type::Shared : value == "b"sv ? Type::Boolean : Type::Other;
        });
        col_ = col >= 0 ? col : lastCol_ + 1;
        cellStart_ = text_.size();
        index_ = 0;
        indexValid_ = false;
        collecting_ = false;
        phonetic_ = 0;
        inCell_ = true;
    }

    void endCell()
    {
        Cell cell{col_, nullptr, cellStart_, text_.size() - cellStart_};
        if (type_ == Type::Other) {
            cell.length = unescapeCharacters(text_.data() + cellStart_, cell.length);
            text_.truncate(cellStart_ + cell.length);
        } else if (type_ == Type::Shared) {
            // A number past the table's end names no string: the cell is empty.
            cell = {col_, nullptr, 0, 0};
            if (indexValid_ && index_ < qsizetype(shared_.items.size())) {
                const SharedStrings::Item& item = shared_.items[size_t(index_)];
                cell = {col_, shared_.pool.constData(), item.offset, item.length};
            }
        } else if (type_ == Type::Boolean && cell.length > 0) {
            const bool one = cell.length == 1 && text_.at(cellStart_) == u'1';
            const QStringView word = one ? u"TRUE" : u"FALSE";
            cell = {col_, word.data(), 0, word.size()};
            text_.truncate(cellStart_);
        }
        cells_.push_back(cell);
        lastCol_ = col_;
        width_ = std::max(width_, col_ + 1);
        inCell_ = false;
        collecting_ = false;
        phonetic_ = 0;
    }

    void endRow()
    {
        if (inCell_)
            endCell();
        // A missing cell is empty; a cell given twice keeps its last value.
        views_.assign(size_t(width_), QStringView());
        for (const Cell& c : cells_)
            views_[size_t(c.col)] = QStringView((c.base ? c.base : text_.data()) + c.offset, c.length);
        onRow_(views_, rowNumber_);
        inRow_ = false;
    }

    const SharedStrings& shared_;
    const SheetRowFn& onRow_;
    QStringDecoder utf8_{QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    TextBuffer text_; // the texts of the row's cells that are not shared strings
    std::vector<Cell> cells_;
    std::vector<QStringView> views_;
    int rowNumber_ = 0;
    int lastCol_ = -1;
    int width_ = 0;
    int col_ = 0;
    Type type_ = Type::Other;
    qsizetype cellStart_ = 0;
    qsizetype index_ = 0;
    bool indexValid_ = false;
    bool inSheetData_ = false;
    bool inRow_ = false;
    bool inCell_ = false;
    bool collecting_ = false;
    int phonetic_ = 0;
};

} // namespace

std::optional<QString> readXlsxRows(const QByteArray& bytes, const SheetRowFn& onRow, const ReadProgressFn& progress)
{
    // The workbook's bytes are read where they lie.
    ZipMemoryFile file(bytes);
    const Zip zip(unzOpen2_64("", file.functions()));
    if (!zip)
        return u"这个 XLSX 文件无法打开，可能已损坏。"_s;
    QString error;
    const QString sheetName = firstSheetPart(zip.get(), error);
    if (!error.isEmpty())
        return error;
    // The shared strings are read whole: a bill's are a small part of its sheet.
    SharedStrings strings;
    if (const auto shared = readPart(zip.get(), u"xl/sharedStrings.xml"_s, error)) {
        SharedStringScan collect(shared->size());
        XmlScan<SharedStringScan> scan(collect, u"共享字符串表不完整");
        if (!scan.feed(shared->constData(), shared->size()) || !scan.finish())
            return u"这个 XLSX 文件的共享字符串表已损坏：%1"_s.arg(scan.error());
        strings = collect.take();
    } else if (!error.isEmpty()) {
        return error;
    }

    // The sheet is scanned piece by piece as it unpacks.
    SheetRows rows(strings, onRow);
    XmlScan<SheetRows> scan(rows, u"工作表不完整");
    const bool found = streamPart(
        zip.get(), sheetName, error, [&](const char* data, int n) { return scan.feed(data, n); },
        [&](qint64 done, qint64 declared) {
            if (progress && declared > 0)
                progress(int(std::min<qint64>(999, done * 1000 / declared)));
        });
    if ((found && !scan.finish()) || !scan.error().isEmpty())
        return u"这个 XLSX 文件的工作表已损坏：%1"_s.arg(scan.error());
    if (!found)
        return error.isEmpty() ? u"这个 XLSX 文件里没有工作表。"_s : error;
    return std::nullopt;
}

SheetRead readXlsxFirstSheet(const QByteArray& bytes)
{
    SheetRead out;
    out.error = readXlsxRows(bytes, [&](std::span<const QStringView> cells, int number) {
        QStringList row;
        row.reserve(qsizetype(cells.size()));
        for (QStringView c : cells)
            row.append(c.toString());
        out.rows.append(std::move(row));
        out.rowNumbers.append(number);
    });
    // A workbook leaves empty cells out, also at the end of a row: every row gets the
    // width of the widest, so an empty cell reads as empty rather than as missing.
    qsizetype width = 0;
    for (const QStringList& r : std::as_const(out.rows))
        width = std::max(width, r.size());
    for (QStringList& r : out.rows) {
        while (r.size() < width)
            r.append(QString());
    }
    return out;
}
