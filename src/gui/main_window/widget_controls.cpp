/*
 * Each adapter puts one widget of the main window behind a control interface, so code that only
 * knows TradingControls can read and set values without touching Qt widgets. Every read and write
 * goes straight through to the widget; nothing is cached, so the adapter always shows what is on
 * screen. Each adapter is given its widget as QObject parent, so Qt deletes it together with the
 * widget. bind_trading_controls makes one adapter per field of TradingControls from a set-up
 * MainWindowUi, plus a table of the maximum-price edits keyed by currency code.
 */
#include "gui/main_window/widget_controls.h"

#include "gui/widgets/check_list_box.h"
#include "gui/widgets/log_memo.h"
#include "gui/main_window/main_window_ui.h"
#include "gui/widgets/spin_edit.h"
#include "gui/widgets/text_buffer_memo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace rx42 {

// edit_ is a plain pointer with no check; it is valid only while the edit exists, which the parent
// link ties to the adapter's own life.
LineEditControl::LineEditControl(QLineEdit* edit) : QObject(edit), edit_(edit) {}
QString LineEditControl::text() const { return edit_->text(); }
void LineEditControl::set_text(const QString& text) { edit_->setText(text); }

LabelControl::LabelControl(QLabel* label) : QObject(label), label_(label) {}
QString LabelControl::text() const { return label_->text(); }
void LabelControl::set_text(const QString& text) { label_->setText(text); }

MemoTextControl::MemoTextControl(TextBufferMemo* memo) : QObject(memo), memo_(memo) {}
QString MemoTextControl::text() const { return memo_->text(); }
void MemoTextControl::set_text(const QString& text) { memo_->set_text(text); }

CheckBoxControl::CheckBoxControl(QCheckBox* box) : QObject(box), box_(box) {}
bool CheckBoxControl::checked() const { return box_->isChecked(); }
void CheckBoxControl::set_checked(bool checked) { box_->setChecked(checked); }

WidgetEnabledControl::WidgetEnabledControl(QWidget* widget) : QObject(widget), widget_(widget) {}
// Qt sets WA_ForceDisabled only when setEnabled(false) was called on this very widget. So a box
// whose parent group is disabled still reports true here, while isEnabled() would report false.
bool WidgetEnabledControl::enabled() const { return !widget_->testAttribute(Qt::WA_ForceDisabled); }
void WidgetEnabledControl::set_enabled(bool enabled) { widget_->setEnabled(enabled); }

SpinEditControl::SpinEditControl(SpinEdit* spin) : QObject(spin), spin_(spin) {}
int SpinEditControl::minimum() const { return spin_->minimum(); }
int SpinEditControl::maximum() const { return spin_->maximum(); }
QString SpinEditControl::text() const { return spin_->text(); }
int SpinEditControl::value() const { return spin_->value(); }
void SpinEditControl::set_value(int value) { spin_->set_value(value); }

ListWidgetControl::ListWidgetControl(QListWidget* list) : QObject(list), list_(list) {}

// Copies the row texts in row order on each call; an empty list gives an empty QStringList.
QStringList ListWidgetControl::items() const
{
    QStringList texts;
    for (int i = 0; i < list_->count(); ++i)
        texts.append(list_->item(i)->text());
    return texts;
}

void ListWidgetControl::set_items(const QStringList& items)
{
    // Replaces the whole content. clear() deletes the old items, so any QListWidgetItem pointer
    // taken earlier is no longer valid; duplicate texts are kept as separate rows.
    list_->clear();
    list_->addItems(items);
}

CheckListBoxControl::CheckListBoxControl(CheckListBox* list) : QObject(list), list_(list) {}
int CheckListBoxControl::count() const { return list_->count(); }

QString CheckListBoxControl::item(int index) const
{
    // QListWidget::item returns null for a row out of range, so an index such as -1 or count()
    // yields an empty string instead of a crash.
    const QListWidgetItem* entry = list_->item(index);
    return entry ? entry->text() : QString();
}

// The index is passed on unchecked; what an out-of-range index does is up to CheckListBox.
bool CheckListBoxControl::checked(int index) const { return list_->checked(index); }
void CheckListBoxControl::set_checked(int index, bool checked) { list_->set_checked(index, checked); }

LogMemoControl::LogMemoControl(LogMemo* memo) : QObject(memo), memo_(memo) {}
void LogMemoControl::append_line(const QString& line) { memo_->append_line(line); }

TradingControls bind_trading_controls(MainWindowUi& ui)
{
    // TradingControls only points at the adapters and does not own them, so returning it by value
    // copies pointers only. The pointers must not be used after the window's widgets are gone.
    TradingControls c;
    c.e_cell_price = new LineEditControl(ui.e_cell_price);
    c.e_buy_price = new LineEditControl(ui.e_buy_price);
    c.e_threshold = new LineEditControl(ui.e_threshold);
    c.e_message = new LineEditControl(ui.e_message);
    c.chbx_auto = new CheckBoxControl(ui.chbx_auto);
    c.chbx_autobuy = new CheckBoxControl(ui.chbx_autobuy);
    c.grp_trading = new WidgetEnabledControl(ui.grp_trading);
    c.lbl_currency = new LabelControl(ui.lbl_currency);

    c.se_start = new SpinEditControl(ui.se_start);
    c.se_switcher = new SpinEditControl(ui.se_switcher);
    c.se_buy_price = new SpinEditControl(ui.se_buy_price);
    c.se_cell_price = new SpinEditControl(ui.se_cell_price);
    c.se_buy = new SpinEditControl(ui.se_buy);
    c.se_buy_all = new SpinEditControl(ui.se_buy_all);
    c.se_buy_eth = new SpinEditControl(ui.se_buy_eth);
    c.se_curr_switcher = new SpinEditControl(ui.se_curr_switcher);
    c.se_fake_low = new SpinEditControl(ui.se_fake_low);
    c.se_fake_high = new SpinEditControl(ui.se_fake_high);
    c.chbx_sound = new CheckBoxControl(ui.chbx_sound);
    c.currency_ticks = new CheckListBoxControl(ui.currency_ticks);
    c.rotation_list = new ListWidgetControl(ui.rotation_list);
    c.chbx_prot = new CheckBoxControl(ui.chbx_prot);
    c.mmo_log = new LogMemoControl(ui.mmo_log);
    c.Memo_html = new MemoTextControl(ui.Memo_html);
    c.e_script = new LineEditControl(ui.e_script);

    c.se_max_session = new SpinEditControl(ui.se_max_session);
    c.se_max_hour = new SpinEditControl(ui.se_max_hour);
    c.chbx_dry_run = new CheckBoxControl(ui.chbx_dry_run);
    c.chbx_recheck_price = new CheckBoxControl(ui.chbx_recheck_price);
    c.se_watchdog = new SpinEditControl(ui.se_watchdog);
    // A lookup with a currency code other than these five finds no entry.
    c.e_max_price.insert(QStringLiteral("ETH"), new LineEditControl(ui.e_max_price_ETH));
    c.e_max_price.insert(QStringLiteral("BNB"), new LineEditControl(ui.e_max_price_BNB));
    c.e_max_price.insert(QStringLiteral("BUSD"), new LineEditControl(ui.e_max_price_BUSD));
    c.e_max_price.insert(QStringLiteral("BTC"), new LineEditControl(ui.e_max_price_BTC));
    c.e_max_price.insert(QStringLiteral("USDT"), new LineEditControl(ui.e_max_price_USDT));
    return c;
}

}  // namespace rx42
