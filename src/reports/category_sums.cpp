#include "reports/category_sums.h"

#include "base/gbk.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

using namespace Qt::StringLiterals;

CategorySplit categorySplit(const RecordTable& table, const std::vector<int>& positions, int largest)
{
    // Grouped by the category's bytes, in order of first appearance: only the texts of
    // the bars shown are decoded, so a ledger of many categories is summed as fast as
    // one of few.
    struct Group
    {
        QByteArrayView bytes;
        qint64 sum = 0;
        int count = 0;
    };
    // An open-addressing table of group numbers, at most half full: a ledger may hold as
    // many categories as records, and this keeps even that to one hash a record.
    const size_t capacity = std::bit_ceil(std::max<size_t>(16, positions.size() * 2));
    const size_t mask = capacity - 1;
    std::vector<int> slots(capacity, -1);
    std::vector<Group> groups;
    CategorySplit split;
    for (int i : positions) {
        const QByteArrayView bytes = table.lineBytes(i, RecordField::Category);
        size_t slot = std::hash<std::string_view>{}(std::string_view(bytes.data(), size_t(bytes.size()))) & mask;
        while (slots[slot] >= 0 && groups[size_t(slots[slot])].bytes != bytes)
            slot = (slot + 1) & mask;
        if (slots[slot] < 0) {
            slots[slot] = int(groups.size());
            groups.push_back({bytes, 0, 0});
        }
        Group& group = groups[size_t(slots[slot])];
        group.sum += table.amount(i);
        ++group.count;
        split.total += table.amount(i);
        ++split.count;
    }

    // The largest sums first; equal sums in order of first appearance.
    std::vector<int> order(groups.size());
    for (size_t g = 0; g < order.size(); ++g)
        order[g] = int(g);
    const auto before = [&groups](int a, int b) {
        const qint64 sa = groups[size_t(a)].sum, sb = groups[size_t(b)].sum;
        return sa != sb ? sa > sb : a < b;
    };
    const size_t shown = largest >= 0 ? std::min(order.size(), size_t(largest)) : order.size();
    std::partial_sort(order.begin(), order.begin() + qsizetype(shown), order.end(), before);

    qint64 shownSum = 0;
    int shownCount = 0;
    for (size_t r = 0; r < shown; ++r) {
        const Group& group = groups[size_t(order[r])];
        const QString text = gbk::decode(group.bytes);
        // Bytes that are no GBK can read as the text of another bar: one bar a text.
        auto same = std::find_if(split.rows.begin(), split.rows.end(),
                                 [&text](const CategorySum& row) { return row.category == text; });
        if (same != split.rows.end()) {
            same->sum += group.sum;
            same->count += group.count;
        } else {
            split.rows.push_back({text, group.sum, group.count});
        }
        shownSum += group.sum;
        shownCount += group.count;
    }
    if (shown < groups.size()) {
        // A real category named 其他 among the bars keeps its name; the rest is then named
        // as the sum it is, so the two are never taken for one.
        QString rest = QString::fromUtf16(kOtherCategories);
        if (std::any_of(split.rows.begin(), split.rows.end(),
                        [&rest](const CategorySum& row) { return row.category == rest; }))
            rest = QString::fromUtf16(kOtherCategoriesBeside);
        split.rows.push_back({rest, split.total - shownSum, split.count - shownCount});
    }
    return split;
}

QString shareText(qint64 sum, qint64 total)
{
    if (total <= 0)
        return {};
    QString text = QString::number(double(sum) * 100.0 / double(total), 'f', 1);
    // A small negative share rounds to zero, which has no sign.
    if (text == u"-0.0")
        text = u"0.0"_s;
    return text + u'%';
}
