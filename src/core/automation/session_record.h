#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>

namespace rx42 {

// Why an offer or a check did not lead to a purchase. A fake-band hit is counted at the fake
// control (an offer whose order count lies in the band); price_changed counts purchases cancelled
// at the confirming click because the offer's price moved; wrong_view purchases cancelled because
// the page was not on its buy view at a purchase click; the other reasons count buy-side checks
// that did not buy. New reasons go at the end: the order is the table's and the export's.
enum class RejectReason {
    fake_band,
    spread_too_small,
    not_a_number,
    limit_reached,
    not_a_price,
    layouts_differ,
    price_changed,
    wrong_view,
};
inline constexpr int kRejectReasonCount = 8;

// "фейк-диапазон", "спред мал", "не число", "предел", "цена не выше нуля", "разная запись цен",
// "цена изменилась", "не вид покупки".
QString reject_reason_text(RejectReason reason);

// One protocol line that reached the protocol memo, with what the robot knew when writing it.
// The price fields are empty where they do not apply.
struct ProtocolRecord {
    QDateTime when;     // the time of its stamp
    QString currency;   // the currency chosen then; empty before the first currency change
    QString event;      // the message, without the stamp
    QString sell;       // sell-side price as a plain decimal ("250900.00"), or the text as read
    QString buy;        // buy-side price, likewise
    QString spread;     // sell − buy as a plain decimal
    QString decision;   // "покупка", "спред мал", "фейк", "предел", "не число", "цена не выше нуля",
                        // "разная запись цен", "пробный прогон", "цена изменилась"
};

// What the robot records beside its protocol for the export and the chart tab: the protocol's
// lines as records (the latest kMaxRecords of them, like a protocol that runs for days), and the
// rejected offers counted per currency and reason for the whole session.
class SessionRecord {
public:
    static constexpr int kMaxRecords = 100000;
    using Counts = std::array<int, kRejectReasonCount>;

    void add(ProtocolRecord record);
    const std::deque<ProtocolRecord>& records() const { return records_; }
    // The newest record, to complete its fields; null when there is none.
    ProtocolRecord* newest() { return records_.empty() ? nullptr : &records_.back(); }

    void count_rejection(const QString& currency, RejectReason reason);
    int rejections(const QString& currency, RejectReason reason) const;
    // Per currency ("" before the first currency change), in the order of the codes.
    const QMap<QString, Counts>& rejection_table() const { return rejections_; }

    // Called after every change of the rejection counts.
    std::function<void()> on_rejections_changed;

private:
    std::deque<ProtocolRecord> records_;
    QMap<QString, Counts> rejections_;
};

// Every CSV the program writes (the protocol's, the journal's days, the "what if" tab's) is one
// format a spreadsheet in a Russian locale opens as columns: UTF-8 with a byte order mark, fields
// separated by ";", every field quoted (quotes inside doubled), CR LF line ends. A text field that
// a spreadsheet would take for a formula (starting with "=", "+", "-", "@", a tab or CR, and not a
// plain number) gets a leading "'".
//
// The protocol's records: a header row, one row per record (date, time, currency, event, sell
// price, buy price, spread, decision), then one row per non-zero rejection count: the export's date
// and time, the currency, "Итого отклонено: <reason>", no prices, and the count in the decision
// column.
QByteArray protocol_csv(const SessionRecord& journal, const QDateTime& exported_at);
// One field, quoted and defused as said above.
QString csv_field(const QString& text);
// One row of such fields, ending in CR LF.
QString csv_row(const QStringList& fields);
// The rows as a file: the byte order mark, then UTF-8.
QByteArray csv_document(const QString& rows);

// The protocol export ("Сохранить протокол в файл") chooses its format by the chosen file's
// extension: ".csv" in any case is the CSV above, every other name the memo's text.
bool is_csv_path(const QString& path);
// The memo's text as a UTF-8 text file: its lines as shown, each ending in LF.
QByteArray protocol_text(const QString& memo_text);

}  // namespace rx42
