/*
 * Keeps the session's protocol records in a bounded deque and its rejection counts per currency,
 * and turns them into export files. protocol_csv builds the header, record and summary rows
 * through csv_row, which quotes each field with csv_field, and csv_document then puts the UTF-8
 * byte order mark in front. The plain text export just makes the memo's text end in a line feed.
 */
#include "core/automation/session_record.h"

#include <QRegularExpression>

namespace rx42 {

QString reject_reason_text(RejectReason reason)
{
    switch (reason) {
    case RejectReason::fake_band:
        return QStringLiteral("фейк-диапазон");
    case RejectReason::spread_too_small:
        return QStringLiteral("спред мал");
    case RejectReason::not_a_number:
        return QStringLiteral("не число");
    case RejectReason::limit_reached:
        return QStringLiteral("предел");
    case RejectReason::not_a_price:
        return QStringLiteral("цена не выше нуля");
    case RejectReason::layouts_differ:
        return QStringLiteral("разная запись цен");
    case RejectReason::price_changed:
        return QStringLiteral("цена изменилась");
    case RejectReason::wrong_view:
        return QStringLiteral("не вид покупки");
    }
    // Reached only for a value outside the listed reasons, which gives an empty text.
    return {};
}

void SessionRecord::add(ProtocolRecord record)
{
    records_.push_back(std::move(record));
    // Drops the oldest records so no more than kMaxRecords stay.
    while (records_.size() > std::size_t(kMaxRecords))
        records_.pop_front();
}

void SessionRecord::count_rejection(const QString& currency, RejectReason reason)
{
    auto it = rejections_.find(currency);
    // A currency seen for the first time gets a zero-filled count array.
    if (it == rejections_.end())
        it = rejections_.insert(currency, Counts{});
    // The reason's enumerator value is the array index, so the enum's order and kRejectReasonCount
    // have to match Counts.
    ++(*it)[std::size_t(reason)];
    // The callback runs after every single increment, not once per batch.
    if (on_rejections_changed)
        on_rejections_changed();
}

int SessionRecord::rejections(const QString& currency, RejectReason reason) const
{
    const auto it = rejections_.constFind(currency);
    // An unknown currency reads as 0 and is not inserted.
    return it == rejections_.cend() ? 0 : (*it)[std::size_t(reason)];
}

QString csv_field(const QString& text)
{
    static const QRegularExpression plain_number(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?$"));
    QString field = text;
    if (!field.isEmpty()) {
        const QChar first = field.front();
        // "-5" and "+3.25" match plain_number and stay as they are, while "-A1" or "=SUM(A1)" get
        // the apostrophe. The test runs on the text before its quotes are doubled.
        if ((first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            && !plain_number.match(field).hasMatch())
            field.prepend(u'\'');
    }
    // An inner quote is doubled, so a"b is written as "a""b".
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

QString csv_row(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& f : fields)
        quoted.append(csv_field(f));
    // The separator is ";" and each row ends in CR LF, including the last.
    return quoted.join(u';') + QStringLiteral("\r\n");
}

QByteArray csv_document(const QString& rows)
{
    return QByteArray("\xEF\xBB\xBF") + rows.toUtf8();
}

QByteArray protocol_csv(const SessionRecord& journal, const QDateTime& exported_at)
{
    QString out;
    out += csv_row({QStringLiteral("дата"), QStringLiteral("время"), QStringLiteral("валюта"), QStringLiteral("событие"),
                     QStringLiteral("цена продажи"), QStringLiteral("цена покупки"), QStringLiteral("спред"),
                     QStringLiteral("решение")});
    for (const ProtocolRecord& r : journal.records())
        out += csv_row({r.when.toString(QStringLiteral("yyyy-MM-dd")), r.when.toString(QStringLiteral("hh:mm:ss")),
                         r.currency, r.event, r.sell, r.buy, r.spread, r.decision});
    // Every summary row carries the export's date and time, not the time of any record.
    const QString date = exported_at.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = exported_at.toString(QStringLiteral("hh:mm:ss"));
    for (auto it = journal.rejection_table().cbegin(); it != journal.rejection_table().cend(); ++it) {
        // Reasons are visited in enum order and zero counts are skipped. QMap visits the
        // currencies in key order, so the empty currency comes first.
        for (int reason = 0; reason < kRejectReasonCount; ++reason) {
            const int count = it.value()[std::size_t(reason)];
            if (count > 0)
                out += csv_row({date, time, it.key(),
                                 QStringLiteral("Итого отклонено: ") + reject_reason_text(RejectReason(reason)), {}, {},
                                 {}, QString::number(count)});
        }
    }
    return csv_document(out);
}

bool is_csv_path(const QString& path)
{
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}

QByteArray protocol_text(const QString& memo_text)
{
    QString text = memo_text;
    // An empty memo becomes a single line feed.
    if (!text.endsWith(u'\n'))
        text += u'\n';
    return text.toUtf8();
}

}  // namespace rx42
