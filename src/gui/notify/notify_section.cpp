/*
 * Builds the notifications tab and moves NotifySettings values between its widgets and the caller.
 * show_settings fills the fields, and typed_settings reads them back into a fresh NotifySettings.
 * modes_ links each per-event combo box to its mode under the key "<channel>_<event key>". The
 * buttons and the pause box only re-emit the section's own signals. The caller reports results
 * back through the show_* methods. show_unpaid keeps the list it was given, so chosen_unpaid can
 * map the selected table row back to a purchase id.
 */
#include "gui/notify/notify_section.h"

#include "core/notify/notify_message.h"
#include "gui/main_window/main_window_ui_builders.h"
#include "gui/widgets/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rx42 {

namespace {

// The order here sets the column order of the event grid: the first channel fills column 1 and the
// second fills column 2, matching the "Telegram" and "Webhook" headers placed on row 0.
const NotifyChannelKind kChannels[] = {NotifyChannelKind::telegram, NotifyChannelKind::webhook};

}  // namespace

NotifySection::NotifySection(QWidget* parent)
    : QWidget(parent)
{
    using namespace ui;
    setObjectName(QStringLiteral("NotifySection"));

    auto* channels = group_box(this, "grp_notify_channels", QStringLiteral("Каналы"));
    e_telegram_api = edit_box(channels, "e_telegram_api", QStringLiteral("Адрес Bot API; обычно https://api.telegram.org"));
    e_telegram_chat = edit_box(channels, "e_telegram_chat", QStringLiteral("Номер чата, куда бот пишет и чьи команды слушает"));
    e_telegram_token = edit_box(channels, "e_telegram_token", QStringLiteral("Токен бота от @BotFather; после сохранения не показывается"));
    // Password echo keeps the typed token unreadable on screen.
    e_telegram_token->setEchoMode(QLineEdit::Password);
    auto* save_token = bit_button(channels, "btn_save_token", QStringLiteral("Сохранить токен"),
                                  QStringLiteral("Токен сохраняется в хранилище паролей, а без него - в файле, который читаете только вы"));
    // Starts empty; show_token_state fills it later.
    lbl_token_state = caption_label(channels, "lbl_token_state", QString());
    e_webhook_url = edit_box(channels, "e_webhook_url", QStringLiteral("Адрес, на который уходит POST с JSON о событии; пусто - без него"));
    e_machine = edit_box(channels, "e_machine", QStringLiteral("Имя этого компьютера в сообщениях; пусто - имя хоста"));
    chbx_notify_proxy = check_box(channels, "chbx_notify_proxy", QStringLiteral("через прокси"));
    chbx_notify_proxy->setToolTip(QStringLiteral("Сообщения идут через тот же прокси, что и браузер"));
    chbx_remote = check_box(channels, "chbx_remote", QStringLiteral("команды из Telegram (/status, /pause, /resume, /stop, /paid)"));
    // Caption labels sit in column 0 and fields span columns 1 and 2, except on the token row,
    // where the field takes column 1 and the save button column 2. Only column 1 stretches.
    auto* grid = new QGridLayout(channels);
    int row = 0;
    grid->addWidget(caption_label(channels, "lbl_e_telegram_api", QStringLiteral("Telegram API"), e_telegram_api), row, 0);
    grid->addWidget(e_telegram_api, row++, 1, 1, 2);
    grid->addWidget(caption_label(channels, "lbl_e_telegram_chat", QStringLiteral("Чат"), e_telegram_chat), row, 0);
    grid->addWidget(e_telegram_chat, row++, 1, 1, 2);
    grid->addWidget(caption_label(channels, "lbl_e_telegram_token", QStringLiteral("Токен бота"), e_telegram_token), row, 0);
    grid->addWidget(e_telegram_token, row, 1);
    grid->addWidget(save_token, row++, 2);
    // The token state line has no caption and sits under the token field, across both field
    // columns.
    grid->addWidget(lbl_token_state, row++, 1, 1, 2);
    grid->addWidget(caption_label(channels, "lbl_e_webhook_url", QStringLiteral("Webhook"), e_webhook_url), row, 0);
    grid->addWidget(e_webhook_url, row++, 1, 1, 2);
    grid->addWidget(caption_label(channels, "lbl_e_machine", QStringLiteral("Имя компьютера"), e_machine), row, 0);
    grid->addWidget(e_machine, row++, 1, 1, 2);
    grid->addWidget(chbx_notify_proxy, row++, 0, 1, 3);
    grid->addWidget(chbx_remote, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* payment = group_box(this, "grp_notify_payment", QStringLiteral("Оплата"));
    se_payment_minutes = spin_edit(payment, "se_payment_minutes", NotifySettings::kDefaultPaymentMinutes, 1, 1440,
                                   QStringLiteral("Сколько минут продавец ждёт оплату"));
    se_max_unpaid = spin_edit(payment, "se_max_unpaid", NotifySettings::kDefaultMaxUnpaid, 0, 100,
                              QStringLiteral("Столько неоплаченных покупок останавливают новые; 0 - не следить"));
    // The hours run from 0 to 23, and -1 below them is both the start value and, per its tooltip,
    // the setting for no daily summary.
    se_summary_hour = spin_edit(payment, "se_summary_hour", -1, -1, 23,
                                QStringLiteral("Час итогов дня; -1 - без итогов"));
    auto* pay_grid = new QGridLayout(payment);
    pay_grid->addWidget(caption_label(payment, "lbl_se_payment_minutes", QStringLiteral("Оплатить за, мин"), se_payment_minutes), 0, 0);
    pay_grid->addWidget(se_payment_minutes, 0, 1);
    pay_grid->addWidget(caption_label(payment, "lbl_se_max_unpaid", QStringLiteral("Не больше неоплаченных"), se_max_unpaid), 1, 0);
    pay_grid->addWidget(se_max_unpaid, 1, 1);
    pay_grid->addWidget(caption_label(payment, "lbl_se_summary_hour", QStringLiteral("Итоги дня в, час"), se_summary_hour), 2, 0);
    pay_grid->addWidget(se_summary_hour, 2, 1);
    // Stretching the empty column 2 keeps captions and spin boxes at their natural width and
    // pushes spare space to the right.
    pay_grid->setColumnStretch(2, 1);

    auto* events = group_box(this, "grp_notify_events", QStringLiteral("События"));
    auto* event_grid = new QGridLayout(events);
    event_grid->addWidget(new QLabel(QStringLiteral("Telegram"), events), 0, 1);
    event_grid->addWidget(new QLabel(QStringLiteral("Webhook"), events), 0, 2);
    // Event rows start at 1 because row 0 holds the channel headers.
    row = 1;
    for (const NotifyEventKey& event : notify_event_keys()) {
        event_grid->addWidget(new QLabel(event.caption, events), row, 0);
        int column = 1;
        for (const NotifyChannelKind channel : kChannels) {
            // The key joins the channel name and the event key with '_'. show_settings later
            // splits it at that same '_', so the combo's object name and its modes_ key must keep
            // this form.
            const QString key = notify_channel_name(channel) + u'_' + event.key;
            auto* box = new QComboBox(events);
            box->setObjectName(QStringLiteral("cbb_") + key);
            // Each item carries its NotifyMode as int data. show_settings selects by that data and
            // typed_settings reads it back, so the display order does not depend on the enum's
            // values.
            box->addItem(QStringLiteral("со звуком"), int(NotifyMode::on));
            box->addItem(QStringLiteral("без звука"), int(NotifyMode::silent));
            box->addItem(QStringLiteral("нет"), int(NotifyMode::off));
            // modes_ is the only handle kept on these boxes; both show_settings and typed_settings
            // walk it.
            modes_.insert(key, box);
            event_grid->addWidget(box, row, column++);
        }
        ++row;
    }

    auto* buttons = new QHBoxLayout;
    auto* test = bit_button(this, "btn_notify_test", QStringLiteral("Проверить"),
                            QStringLiteral("Отправляет пробное сообщение по каждому каналу"));
    auto* save = bit_button(this, "btn_notify_save", QStringLiteral("Записать"),
                            QStringLiteral("Записывает эти настройки в файл настроек и применяет их"));
    lbl_notify_test = caption_label(this, "lbl_notify_test", QString());
    lbl_notify_test->setWordWrap(true);
    buttons->addWidget(test);
    buttons->addWidget(save);
    buttons->addWidget(lbl_notify_test, 1);

    auto* unpaid = group_box(this, "grp_unpaid", QStringLiteral("Не оплачено"));
    // The table starts with no rows; show_unpaid sets the row count each time.
    tbl_unpaid = new QTableWidget(0, 4, unpaid);
    tbl_unpaid->setObjectName(QStringLiteral("tbl_unpaid"));
    tbl_unpaid->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Валюта"), QStringLiteral("Цена"),
                                           QStringLiteral("Оплатить до")});
    // Read-only, whole-row, single selection: currentRow then names exactly one purchase for
    // chosen_unpaid.
    tbl_unpaid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_unpaid->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbl_unpaid->setSelectionMode(QAbstractItemView::SingleSelection);
    tbl_unpaid->verticalHeader()->hide();
    tbl_unpaid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* mark_paid = bit_button(unpaid, "btn_mark_paid", QStringLiteral("Оплачено"),
                                 QStringLiteral("Отмечает выбранную (или самую старую) покупку оплаченной"));
    chbx_pause = check_box(unpaid, "chbx_pause", QStringLiteral("пауза: новых покупок нет"));
    auto* unpaid_layout = new QVBoxLayout(unpaid);
    unpaid_layout->addWidget(tbl_unpaid);
    auto* unpaid_buttons = new QHBoxLayout;
    unpaid_buttons->addWidget(mark_paid);
    unpaid_buttons->addWidget(chbx_pause);
    unpaid_buttons->addStretch(1);
    unpaid_layout->addLayout(unpaid_buttons);

    auto* left = new QVBoxLayout;
    left->addWidget(channels);
    left->addWidget(payment);
    left->addLayout(buttons);
    left->addWidget(unpaid, 1);
    auto* columns = new QHBoxLayout(this);
    // The left and right columns share extra width 3 to 2.
    columns->addLayout(left, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(events);
    right->addStretch(1);
    columns->addLayout(right, 2);

    // Each click is forwarded as the section's own signal; saving, testing and marking paid happen
    // in whoever listens.
    connect(save_token, &QPushButton::clicked, this, &NotifySection::save_token_clicked);
    connect(test, &QPushButton::clicked, this, &NotifySection::test_clicked);
    connect(save, &QPushButton::clicked, this, &NotifySection::save_clicked);
    connect(mark_paid, &QPushButton::clicked, this, &NotifySection::mark_paid_clicked);
    // toggled also fires on programmatic changes, which is why show_paused blocks this box's
    // signals.
    connect(chbx_pause, &QCheckBox::toggled, this, &NotifySection::pause_toggled);
}

void NotifySection::show_settings(const NotifySettings& s)
{
    e_webhook_url->setText(s.webhook_url);
    e_telegram_api->setText(s.telegram_api);
    e_telegram_chat->setText(s.telegram_chat);
    e_machine->setText(s.machine);
    se_payment_minutes->set_value(s.payment_minutes);
    se_max_unpaid->set_value(s.max_unpaid);
    se_summary_hour->set_value(s.summary_hour);
    chbx_remote->setChecked(s.remote);
    chbx_notify_proxy->setChecked(s.via_proxy);
    // No widget edits the token store; it is held here so typed_settings returns it exactly as
    // shown.
    token_store_ = s.token_store;
    for (auto it = modes_.cbegin(); it != modes_.cend(); ++it) {
        // The channel is recovered from the key's prefix, and any key not starting with
        // "telegram_" is taken as webhook.
        const bool telegram = it.key().startsWith(QLatin1String("telegram_"));
        const NotifyChannelKind channel = telegram ? NotifyChannelKind::telegram : NotifyChannelKind::webhook;
        // This skips the channel name and its '_': for "telegram_x", 8 + 1 = 9 characters are
        // dropped, leaving "x".
        const QString event = it.key().mid(notify_channel_name(channel).size() + 1);
        // findData gives -1 for a mode that no item carries, and setCurrentIndex(-1) then leaves
        // the box with no selection.
        it.value()->setCurrentIndex(it.value()->findData(int(s.key_mode(channel, event))));
    }
}

NotifySettings NotifySection::typed_settings() const
{
    // The token is not read here; the caller takes it from token_box. Text fields are trimmed, so
    // stray spaces around a pasted address or chat number never reach the settings.
    NotifySettings s;
    s.webhook_url = e_webhook_url->text().trimmed();
    s.telegram_api = e_telegram_api->text().trimmed();
    s.telegram_chat = e_telegram_chat->text().trimmed();
    s.machine = e_machine->text().trimmed();
    s.payment_minutes = se_payment_minutes->value();
    s.max_unpaid = se_max_unpaid->value();
    s.summary_hour = se_summary_hour->value();
    s.remote = chbx_remote->isChecked();
    s.via_proxy = chbx_notify_proxy->isChecked();
    s.token_store = token_store_;
    // Modes go back under the same "<channel>_<event key>" keys the boxes were created with.
    for (auto it = modes_.cbegin(); it != modes_.cend(); ++it)
        s.modes.insert(it.key(), NotifyMode(it.value()->currentData().toInt()));
    return s;
}

void NotifySection::show_token_state(const QString& text)
{
    lbl_token_state->setText(text);
}

void NotifySection::show_test_outcome(const QString& text)
{
    lbl_notify_test->setText(text);
}

void NotifySection::show_unpaid(const QList<PurchaseEvent>& unpaid)
{
    // The copy keeps the list in table-row order, which chosen_unpaid relies on to turn a row
    // index into an id.
    unpaid_ = unpaid;
    // One "now" serves every row, so the overdue marks are all judged at the same instant. A row
    // is marked "(прошло)" when pay_by is strictly earlier than now.
    const QDateTime now = QDateTime::currentDateTime();
    // Growing or shrinking to the list's size, then setting every cell, replaces whatever the
    // previous call showed. The table takes ownership of the new items.
    tbl_unpaid->setRowCount(int(unpaid.size()));
    for (int row = 0; row < unpaid.size(); ++row) {
        const PurchaseEvent& p = unpaid[row];
        const QStringList cells{QString::number(p.id), p.currency, p.price,
                                pay_by_text(p.pay_by, now) + (p.pay_by < now ? QStringLiteral(" (прошло)") : QString())};
        for (int column = 0; column < cells.size(); ++column)
            tbl_unpaid->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}

void NotifySection::show_paused(bool paused)
{
    // Blocking the signals keeps a state reported from outside from coming back out as
    // pause_toggled, as if the user had clicked.
    const QSignalBlocker quiet(chbx_pause);
    chbx_pause->setChecked(paused);
}

qint64 NotifySection::chosen_unpaid() const
{
    // currentRow is -1 when nothing is selected, and the bounds check also guards a selection left
    // over from a longer list.
    const int row = tbl_unpaid->currentRow();
    if (row >= 0 && row < unpaid_.size())
        return unpaid_[row].id;
    // Without a usable selection, the first purchase in the list is chosen. An empty list gives 0,
    // which callers must treat as "none".
    return unpaid_.isEmpty() ? 0 : unpaid_.first().id;
}

}  // namespace rx42
