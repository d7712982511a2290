#include "reports/category_sums.h"

#include "base/gbk.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

CategorySplit categorySplit(const RecordTable& table, const std::vector<int>& positions, int largest)
{
    // Grouped by the category's bytes first: a ledger has few categories and many
    // records, so each distinct text is decoded once.
    QHash<QByteArrayView, int> byBytes;
    std::vector<CategorySum> groups;
    CategorySplit split;
    for (int i : positions) {
        const QByteArrayView bytes = table.lineBytes(i, RecordField::Category);
        auto it = byBytes.constFind(bytes);
        if (it == byBytes.constEnd()) {
            it = byBytes.insert(bytes, int(groups.size()));
            groups.push_back({});
        }
        CategorySum& group = groups[size_t(*it)];
        group.sum += table.amount(i);
        ++group.count;
        split.total += table.amount(i);
        ++split.count;
    }

    // Different bytes may read as the same text (bytes that are no GBK): one bar a text.
    QHash<QString, size_t> byText;
    for (auto it = byBytes.constBegin(); it != byBytes.constEnd(); ++it) {
        const CategorySum& group = groups[size_t(it.value())];
        const QString text = gbk::decode(it.key());
        const auto found = byText.constFind(text);
        if (found == byText.constEnd()) {
            byText.insert(text, split.rows.size());
            split.rows.push_back({text, group.sum, group.count});
        } else {
            split.rows[*found].sum += group.sum;
            split.rows[*found].count += group.count;
        }
    }

    std::sort(split.rows.begin(), split.rows.end(), [](const CategorySum& a, const CategorySum& b) {
        return a.sum != b.sum ? a.sum > b.sum : a.category < b.category;
    });
    if (largest >= 0 && split.rows.size() > size_t(largest)) {
        CategorySum other{QString::fromUtf16(kOtherCategories), 0, 0};
        for (size_t r = size_t(largest); r < split.rows.size(); ++r) {
            other.sum += split.rows[r].sum;
            other.count += split.rows[r].count;
        }
        split.rows.resize(size_t(largest));
        split.rows.push_back(other);
    }
    return split;
}

QString shareText(qint64 sum, qint64 total)
{
    if (total <= 0)
        return {};
    return QString::number(double(sum) * 100.0 / double(total), 'f', 1) + u'%';
}
