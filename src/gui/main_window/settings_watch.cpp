/*
 * Watches the window's settings controls once the settings file is read. Each timer field is
 * compared with its running timer, and the rotation field also with rotation_floor_ms. The result
 * is shown through a dynamic property, a tooltip and a background colour. Limit controls refresh
 * the safety badge and, while saving is on, queue one write of the limits section. A snapshot
 * taken by settings_saved is the baseline for unsaved_settings and close_question, so it must be
 * called after each successful "Записать" to keep that baseline and the marks current.
 */
#include "gui/main_window/settings_watch.h"

#include "core/automation/trading_timers.h"
#include "core/common/handler_guard.h"
#include "core/settings/limits_section.h"
#include "core/trading_limits/purchase_limits.h"
#include "gui/widgets/spin_edit.h"
#include "gui/main_window/main_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace rx42 {

namespace {

// The settings "Записать" writes, by key, as the options tab names them.
const std::pair<const char*, const char*> kCaptions[] = {
    {"se_start", "Старт"},
    {"se_cell_price", "Задержка перед чтением цены продажи"},
    {"se_buy_price", "Задержка перед чтением цены покупки"},
    {"se_switcher", "Переключатель операций"},
    {"se_buy", "Задержка кнопки \"Купить\""},
    {"se_buy_all", "Задержка перед нажатием кнопки \"Все\""},
    {"se_buy_eth", "Задержка кнопки \"Купить валюту\""},
    {"se_curr_switcher", "Переключатель валют"},
    {"e_porog", "Порог покупки"},
    {"curr_list", "Валюты"},
    {"se_fake1", "Фейк - контроль"},
    {"se_fake2", "Фейк - контроль"},
    {"sound", "сигнал"},
    {"prot", "Вести протокол"},
};

// Name of the dynamic property that holds a field's marks; mark_of reads it back.
const char kMarkProperty[] = "rx42_mark";

}  // namespace

SettingsWatch::SettingsWatch(MainWindow& form, const TradingControls& controls, SettingsFile settings)
    : QObject(&form)
    , form_(form)
    , controls_(controls)
    , settings_(std::move(settings))
{
    setObjectName(QStringLiteral("SettingsWatch"));
    MainWindowUi& ui = form.ui;
    const TradingTimers& t = form.automation->timers;
    // Pairs each timer field with the timer it drives; hint stays empty until the loop below
    // copies the field's own tooltip into it.
    timer_fields_ = {{ui.se_start, &t.Timer_start, {}},           {ui.se_cell_price, &t.timer_cell_price, {}},
                     {ui.se_buy_price, &t.Timer_buy_price, {}},   {ui.se_switcher, &t.Timer_switcher, {}},
                     {ui.se_buy, &t.Timer_buy, {}},               {ui.se_buy_all, &t.Timer_click_all, {}},
                     {ui.se_buy_eth, &t.Timer_buy_eth, {}},       {ui.se_curr_switcher, &t.Timer_curr_switcher, {}}};
    for (TimerField& f : timer_fields_) {
        // The field's original tooltip, taken before any mark is added, so mark_timer_fields
        // rebuilds the words from it instead of stacking earlier mark texts.
        f.hint = f.field->toolTip();
        connect(f.field, &SpinEdit::text_changed, this, &SettingsWatch::timer_field_changed);
    }

    for (SpinEdit* spin : {ui.se_max_session, ui.se_max_hour, ui.se_watchdog})
        connect(spin, &SpinEdit::text_changed, this, &SettingsWatch::limit_changed);
    for (QLineEdit* cap : {ui.e_max_price_ETH, ui.e_max_price_BNB, ui.e_max_price_BUSD, ui.e_max_price_BTC,
                           ui.e_max_price_USDT})
        connect(cap, &QLineEdit::textChanged, this, &SettingsWatch::limit_changed);
    for (QCheckBox* box : {ui.chbx_dry_run, ui.chbx_recheck_price})
        connect(box, &QCheckBox::toggled, this, &SettingsWatch::limit_changed);

    // Takes the baseline and marks the fields at once, then shows the badge, so the window is
    // right before any control changes.
    settings_saved();
    show_badge();
}

void SettingsWatch::settings_saved()
{
    saved_ = saved_values(controls_);
    mark_timer_fields();
}

QStringList SettingsWatch::unsaved_settings() const
{
    const QMap<QString, QString> now = saved_values(controls_);
    QStringList captions;
    // Keys are walked in kCaptions order. se_fake1 and se_fake2 share one caption, so contains()
    // lists it once even when both differ. A key missing from both maps compares as two empty
    // strings and is not listed.
    for (const auto& [key, caption] : kCaptions) {
        const QString name = QLatin1String(key);
        const QString shown = QString::fromUtf8(caption);
        if (now.value(name) != saved_.value(name) && !captions.contains(shown))
            captions << shown;
    }
    return captions;
}

QString SettingsWatch::close_question() const
{
    QStringList parts;
    // A running cycle alone is enough for a question, even when every setting is written.
    if (form_.automation && form_.automation->cycle_running())
        parts << QStringLiteral("Робот работает: цикл проверки цен идет и остановится.");
    const QStringList unsaved = unsaved_settings();
    if (!unsaved.isEmpty())
        parts << QStringLiteral("Не записаны настройки (%1): без \"Записать\" они пропадут.")
                     .arg(unsaved.join(QStringLiteral(", ")));
    if (parts.isEmpty())
        return {};
    // Example: no cycle and only the threshold unsaved gives two lines, the unsaved sentence
    // naming "Порог покупки" and then the closing question.
    return parts.join(u'\n') + QStringLiteral("\nЗакрыть программу?");
}

QString SettingsWatch::mark_of(const SpinEdit* field)
{
    return field->property(kMarkProperty).toString();
}

void SettingsWatch::timer_field_changed()
{
    run_handler([this]() { mark_timer_fields(); });
}

void SettingsWatch::mark_timer_fields()
{
    const MainWindowUi& ui = form_.ui;
    // The shortest rotation that lets one price check finish, worked out from the three delays the
    // fields show, not from the running timers.
    const qint64 floor = rotation_floor_ms(ui.se_cell_price->value(), ui.se_switcher->value(), ui.se_buy_price->value());
    for (const TimerField& f : timer_fields_) {
        QStringList marks;
        QStringList words{f.hint};
        // The field shows a value its timer is not running with, so it was edited but not yet
        // written.
        if (f.field->value() != f.timer->interval()) {
            marks << QStringLiteral("not_in_effect");
            words << QStringLiteral("Изменено, но еще не действует (таймер идет с %1 мс): нажмите \"Записать\".")
                         .arg(f.timer->interval());
        }
        // Only the rotation field is checked against floor. Example: with floor 1500 and the field
        // at 1200, it is marked too_short and asks for at least 300 ms more.
        if (f.field == ui.se_curr_switcher && f.field->value() < floor) {
            marks << QStringLiteral("too_short");
            words << QStringLiteral("Короче одной проверки цен (%1 мс: чтение продажи, переключение, чтение покупки): "
                                    "ни одна проверка не завершится; увеличьте хотя бы на %2 мс.")
                         .arg(floor)
                         .arg(floor - f.field->value());
        }
        const QString mark = marks.join(u' ');
        // Runs on every keystroke in any timer field; fields whose mark and tooltip are already
        // current are skipped, so only a change restyles a widget.
        if (mark == mark_of(f.field) && f.field->toolTip() == words.join(u'\n'))
            continue;
        // Both marks together give "not_in_effect too_short", and the style below shows red for
        // that case.
        f.field->setProperty(kMarkProperty, mark);
        f.field->setToolTip(words.join(u'\n'));
        // Too short in red, not yet in effect in yellow.
        f.field->setStyleSheet(marks.contains(QStringLiteral("too_short"))       ? QStringLiteral("background: #ffc9c9;")
                               : marks.contains(QStringLiteral("not_in_effect")) ? QStringLiteral("background: #fff1b3;")
                                                                                 : QString());
    }
}

void SettingsWatch::limit_changed()
{
    run_handler([this]() { show_badge(); });
    // The badge always refreshes. The write is skipped after stop_saving_limits, or while one is
    // already queued for this pass.
    if (!saving_limits_ || limits_save_queued_)
        return;
    // Once per pass of the event loop, however many controls changed in it.
    limits_save_queued_ = true;
    // The queued call runs after the current event is handled, so controls changed together cause
    // one write. The flag is cleared before the save, so a change made during it queues another.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            limits_save_queued_ = false;
            run_handler([this]() { save_limits(); });
        },
        Qt::QueuedConnection);
}

void SettingsWatch::save_limits()
{
    // Checked again because stop_saving_limits can come between queuing the write and running it.
    if (!saving_limits_)
        return;
    try {
        write_limits_section(settings_, controls_);
        // A write that succeeds re-arms the message, so the next failure is reported again.
        limits_write_failing_ = false;
    } catch (const HandlerError& error) {
        // Said once: the next change would say it again at every key typed.
        if (limits_write_failing_)
            return;
        // Only HandlerError is caught here; any other exception is left to run_handler.
        limits_write_failing_ = true;
        form_.dialogs().message_box(QStringLiteral("Ограничения не записаны в файл настроек: %1").arg(error.text()));
    }
}

void SettingsWatch::show_badge()
{
    QLabel* badge = form_.ui.lbl_safety;
    if (!badge || !form_.automation)
        return;
    // The text comes from the robot's current limits, not from the controls. An empty text hides
    // the badge and clears its tooltip.
    const QString text = active_limits_text(form_.automation->limits());
    badge->setText(text);
    badge->setToolTip(text.isEmpty() ? QString()
                                     : QStringLiteral("Действуют ограничения вкладки \"Опции\", группа \"Ограничения\""));
    badge->setVisible(!text.isEmpty());
}

}  // namespace rx42
