/*
 * Runs the robot's notifications inside the window. A NotifyService owns a Notifier, a
 * RemoteControl, a TokenStore, a Telegram and a webhook channel and a Telegram poller, which all
 * work from one shared NotifySettings. bind_notifications creates the service and keeps it in
 * form.notify, builds the tab and the banner, reads the settings section, then loads the bot token
 * asynchronously; only when the token arrives does apply run with it and program_started fire.
 * apply pushes the settings into the unpaid book, the notifier, the remote control, the channels
 * and the poller, and restarts polling. Updates from Telegram go from the poller through
 * RemoteControl to a reply; finish_notifications stops polling and drains the queue.
 */
#include "gui/notify/notify_bindings.h"

#include "core/common/handler_guard.h"
#include "core/notify/notifier.h"
#include "core/notify/remote_control.h"
#include "gui/main_window/main_window_ui.h"
#include "gui/main_window/main_window.h"
#include "gui/notify/notify_section.h"
#include "gui/trader/purchase_banner.h"
#include "platform/browser/browser_component.h"
#include "platform/notify/telegram_channel.h"
#include "platform/notify/telegram_poller.h"
#include "platform/notify/token_store.h"
#include "platform/notify/webhook_channel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QSet>
#include <QTabWidget>
#include <QTimer>

namespace rx42 {

namespace {

// Read only in the NotifyService constructor, so set_notify_practice has an effect only when it is
// called before bind_notifications.
bool g_practice = false;

// Any location other than the two TokenStore tags, the empty string included, reads as no token.
QString token_state_text(const QString& where)
{
    if (where == QLatin1String(TokenStore::kKeychain))
        return QStringLiteral("Токен задан (в хранилище паролей)");
    if (where == QLatin1String(TokenStore::kFile))
        return QStringLiteral("Токен задан (в файле, доступном только вам)");
    return QStringLiteral("Токен не задан");
}

// Everything of the notifications, owned by the window (MainWindow::notify), which lets it
// go before the robot.
class NotifyService final : public QObject {
public:
    // The three channels are made with this as parent, so they are deleted with the service.
    NotifyService(MainWindow& form, const TradingControls& controls, const SettingsFile& settings)
        : form_(form)
        , robot_(*form.automation)
        , settings_file_(settings)
        , notifier_(robot_.events(), form.scheduler(), {}, this)
        , remote_(robot_, controls, this)
        , tokens_(TokenStore::file_beside(settings.path()), make_keychain_backend())
    {
        telegram_ = new TelegramChannel(TelegramChannel::default_tuning(), this);
        webhook_ = new WebhookChannel(MessageChannel::Tuning(), this);
        poller_ = new TelegramPoller(TelegramPoller::Tuning(), this);
        // The lambda reads settings_.via_proxy on every request, so a later apply changes proxy
        // use without the providers being set again.
        const NotifyProxyProvider proxy = [this](const QUrl& url, QString& why) {
            return notify_proxy(form_.browser_component.connection_settings(), settings_.via_proxy, url, why);
        };
        telegram_->set_proxy_provider(proxy);
        webhook_->set_proxy_provider(proxy);
        poller_->set_proxy_provider(proxy);
        notifier_.add_channel(telegram_);
        notifier_.add_channel(webhook_);
        connect(&notifier_, &Notifier::problem, this, [this](const QString& line) { robot_.writelog(line); });
        connect(poller_, &TelegramPoller::problem, this, [this](const QString& line) { robot_.writelog(line); });
        connect(poller_, &TelegramPoller::update_received, this, &NotifyService::remote_update);
        connect(&remote_, &RemoteControl::foreign_update, this, &NotifyService::foreign_update);
        connect(&notifier_, &Notifier::delivered, this, &NotifyService::delivered);

        // The robot's unpaid purchases live in the journal beside its other tables.
        if (JournalStore* journal = robot_.journal_store(); journal && journal->is_open()) {
            robot_.unpaid().attach_journal(NotifyJournal::open(journal->path(), journal->run_id()), g_practice);
            notifier_.set_journal(robot_.unpaid().journal());
        }
        // The origin is the run id as a number, or an empty string when no journal is open.
        notifier_.set_origin(robot_.journal_store() && robot_.journal_store()->is_open()
                                 ? QString::number(robot_.journal_store()->run_id())
                                 : QString(),
                             g_practice);
    }

    ~NotifyService() override
    {
        // The poller is stopped first, so that no update arrives while the rest is torn down;
        // after that, whatever the notifier still has queued is given up.
        poller_->stop();
        notifier_.abandon_pending();
    }

    // The section's slots throw HandlerError for bad input; wrapping each one in run_handler sends
    // that error to the application error handler instead of letting it escape the signal.
    void make_section()
    {
        section_ = new NotifySection(form_.ui.tabs);
        form_.ui.tabs->addTab(section_, QStringLiteral("Уведомления"));
        section_->show_settings(settings_);
        section_->show_token_state(token_state_text(settings_.token_store));
        section_->show_unpaid(robot_.unpaid().unpaid());
        connect(&robot_.events(), &RobotEvents::unpaid_changed, section_, &NotifySection::show_unpaid);
        connect(&robot_.events(), &RobotEvents::paused_changed, section_, &NotifySection::show_paused);
        connect(section_, &NotifySection::save_clicked, this, [this]() { run_handler([this]() { save(); }); });
        connect(section_, &NotifySection::save_token_clicked, this, [this]() { run_handler([this]() { save_token(); }); });
        connect(section_, &NotifySection::test_clicked, this, [this]() { run_handler([this]() { test(); }); });
        connect(section_, &NotifySection::mark_paid_clicked, this,
                [this]() { run_handler([this]() { mark_paid_in_window(section_->chosen_unpaid()); }); });
        // The banner over the page on the work tab, with the same mark.
        banner_ = new PurchaseBanner(form_.ui.browser_panel, form_.ui.work_page);
        banner_->show_unpaid(robot_.unpaid().unpaid());
        connect(&robot_.events(), &RobotEvents::unpaid_changed, banner_, &PurchaseBanner::show_unpaid);
        connect(banner_, &PurchaseBanner::paid_clicked, this,
                [this](qint64 id) { run_handler([this, id]() { mark_paid_in_window(id); }); });
        connect(section_, &NotifySection::pause_toggled, this, [this](bool paused) {
            run_handler([this, paused]() {
                robot_.unpaid().set_paused(paused);
                robot_.writelog(paused ? QStringLiteral("Пауза: новых покупок не будет") : QStringLiteral("Пауза снята"));
            });
        });
    }

    // A purchase marked paid from the window (the notifications tab or the work tab's banner), as
    // a remote /paid marks it.
    void mark_paid_in_window(qint64 id)
    {
        // The snapshot is taken before mark_paid because a paid purchase leaves the unpaid list,
        // and its currency and price are still needed for the log. An id of 0 does nothing.
        const QList<PurchaseEvent> before = robot_.unpaid().unpaid();
        if (id == 0)
            return;
        if (!robot_.unpaid().mark_paid(id, QStringLiteral("окно"))) {
            NotifyJournal* journal = robot_.unpaid().journal();
            // Without a journal the message has an empty reason in the brackets.
            throw HandlerError(QStringLiteral("Оплата не отмечена: журнал сделок не записывается (%1).")
                                   .arg(journal ? journal->error() : QString()));
        }
        // The log line appears only if the id was in the snapshot; a paid id that was not unpaid
        // logs nothing.
        for (const PurchaseEvent& p : before) {
            if (p.id == id)
                robot_.writelog(QStringLiteral("Оплата отмечена (окно): %1 по %2").arg(p.currency, p.price));
        }
    }

    // The section as the file has it; problems are raised after everything readable was applied.
    void read()
    {
        QString problem;
        try {
            // If parsing throws, settings_ keeps its previous value (the defaults on the first
            // call), and apply still runs with it before the error is raised again.
            settings_ = read_notify_section(settings_file_);
        } catch (const HandlerError& error) {
            problem = error.text();
        }
        apply();
        if (!problem.isEmpty())
            throw HandlerError(problem);
    }

    void apply()
    {
        robot_.unpaid().set_max_unpaid(settings_.max_unpaid);
        robot_.unpaid().set_payment_minutes(settings_.payment_minutes);
        notifier_.set_settings(settings_);
        remote_.set_chat(settings_.telegram_chat);
        // Problems are matched by field name in their text: a problem naming webhook_url blanks
        // the webhook URL, and one naming telegram_api blanks the address for both the sender and
        // the poller. A bad field thus turns that channel off instead of stopping the other
        // settings from being applied.
        const QStringList problems = notify_settings_problems(settings_);
        webhook_->set_url(problems.filter(QStringLiteral("webhook_url")).isEmpty() ? settings_.webhook_url : QString());
        const bool api_ok = problems.filter(QStringLiteral("telegram_api")).isEmpty();
        telegram_->set_target(api_ok ? settings_.telegram_api : QString(), settings_.telegram_chat, token_);
        // Each apply stops the poller and starts it again only when remote commands are on and the
        // Telegram channel reports itself configured.
        poller_->stop();
        poller_->set_target(api_ok ? settings_.telegram_api : QString(), token_);
        if (settings_.remote && telegram_->configured())
            poller_->start(started_secs_);
        if (section_)
            section_->show_settings(settings_);
    }

    // The token as the settings say where it is; then "program started".
    void load_token_then_start()
    {
        // If the service is destroyed before the token load answers, the QPointer is null and the
        // callback does nothing.
        QPointer<NotifyService> self(this);
        tokens_.load(settings_.token_store, [self](QString token, QString error) {
            if (!self)
                return;
            self->token_ = token;
            // A load error is logged only when a store was named; with no store set, a missing
            // token stays silent.
            if (!error.isEmpty() && !self->settings_.token_store.isEmpty())
                self->robot_.writelog(QStringLiteral("Токен бота: %1").arg(error));
            self->apply();
            // started_ makes program_started fire only once, even if the token is loaded again
            // later.
            if (!self->started_) {
                self->started_ = true;
                emit self->robot_.events().program_started();
            }
        });
    }

    void save()
    {
        const NotifySettings typed = section_->typed_settings();
        // The typed values are checked before settings_ is touched, so any problem leaves both the
        // settings and the file unchanged.
        const QStringList problems = notify_settings_problems(typed);
        if (!problems.isEmpty())
            throw HandlerError(QStringLiteral("Настройки уведомлений не записаны:\n") + problems.join(u'\n'));
        settings_ = typed;
        write_notify_section(settings_file_, settings_);
        apply();
        section_->show_test_outcome(QStringLiteral("Записано"));
    }

    void save_token()
    {
        const QString token = section_->token_box()->text().trimmed();
        // The box is cleared before the check, so the typed token does not stay on screen even
        // when it is rejected. For example, "123456:ABC" passes, "12 34:AB" fails on the space and
        // "123456" fails on the missing colon; an empty token passes the check.
        section_->token_box()->clear();
        if (!token.isEmpty() && (token.contains(u' ') || !token.contains(u':')))
            throw HandlerError(QStringLiteral("Это не похоже на токен бота (вида 123456:ABC...)"));
        const TokenStore::Saved saved = tokens_.save(token);
        if (saved.where.isEmpty())
            throw HandlerError(QStringLiteral("Токен не сохранён: %1").arg(saved.error));
        settings_.token_store = saved.where;
        // Only the store's location is written to the settings file, under telegram_token_store;
        // the token itself is not written here.
        settings_file_.write_setting(QStringLiteral("notify"), saved.where, QStringLiteral("telegram_token_store"));
        token_ = token;
        apply();
        section_->show_token_state(token_state_text(saved.where));
    }

    void test()
    {
        // Cleared so that the outcome line shows only this round's channels. A false return from
        // send_test means no channel is set up.
        test_outcomes_.clear();
        if (!notifier_.send_test()) {
            section_->show_test_outcome(QStringLiteral("Ни один канал не настроен"));
            return;
        }
        section_->show_test_outcome(QStringLiteral("Отправляется..."));
    }

    void delivered(const NotifyMessage& message, const QString& channel, const QString& outcome, const QString& detail)
    {
        if (message.event != NotifyEvent::test || !section_)
            return;
        // Outcomes are keyed by channel, so a later answer from the same channel replaces the
        // earlier one. QMap keeps the keys sorted, so the line lists channels in key order, for
        // example "telegram: доставлено; webhook: timeout (detail)".
        test_outcomes_.insert(channel, outcome == QLatin1String("sent") ? QStringLiteral("%1: доставлено").arg(channel)
                                                                        : QStringLiteral("%1: %2 (%3)").arg(channel, outcome, detail));
        section_->show_test_outcome(QStringList(test_outcomes_.values()).join(QStringLiteral("; ")));
    }

    void remote_update(const RemoteUpdate& update)
    {
        // With no reply nothing is sent. A button press is answered through its callback first,
        // then the same text goes out as a message.
        run_handler([this, update]() {
            const std::optional<QString> reply = remote_.handle(update);
            if (!reply)
                return;
            if (!update.callback_id.isEmpty())
                poller_->answer_callback(update.callback_id, *reply);
            notifier_.send_reply(*reply);
        });
    }

    void foreign_update(const RemoteUpdate& update)
    {
        // Every foreign update is journaled, using the callback data when the text is empty; the
        // log line appears only once per chat for the life of the service.
        if (NotifyJournal* journal = robot_.unpaid().journal())
            journal->add_notification(QDateTime::currentMSecsSinceEpoch(), QStringLiteral("telegram"),
                                      QStringLiteral("remote_command"), QStringLiteral("ignored"),
                                      QStringLiteral("чужой чат %1 (%2)").arg(update.chat, update.from),
                                      update.text.isEmpty() ? update.callback_data : update.text);
        if (!foreign_chats_.contains(update.chat)) {
            foreign_chats_.insert(update.chat);
            robot_.writelog(QStringLiteral("Команда из чужого чата %1 не выполнена").arg(update.chat));
        }
    }

    // The poller is stopped first, so no new commands come in, then program_stopping is emitted.
    // The loop runs a nested event loop in 20 ms slices so that replies can still be handled; with
    // grace_ms = 3000 it waits at most about 150 slices, and whatever is still queued after that
    // is given up.
    void finish(int grace_ms)
    {
        poller_->stop();
        emit robot_.events().program_stopping();
        QElapsedTimer waited;
        waited.start();
        while (notifier_.pending() > 0 && waited.elapsed() < grace_ms) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        notifier_.abandon_pending();
    }

private:
    MainWindow& form_;
    TradingAutomation& robot_;
    SettingsFile settings_file_;
    NotifySettings settings_;
    Notifier notifier_;
    RemoteControl remote_;
    TokenStore tokens_;
    TelegramChannel* telegram_ = nullptr;
    WebhookChannel* webhook_ = nullptr;
    TelegramPoller* poller_ = nullptr;
    NotifySection* section_ = nullptr;
    PurchaseBanner* banner_ = nullptr;
    QString token_;
    bool started_ = false;
    // Fixed when the service is constructed and passed to each start of the poller.
    const qint64 started_secs_ = QDateTime::currentSecsSinceEpoch();
    QMap<QString, QString> test_outcomes_;
    QSet<QString> foreign_chats_;
};

}  // namespace

void set_notify_practice(bool practice)
{
    g_practice = practice;
}

void bind_notifications(MainWindow& form, const TradingControls& controls, const SettingsFile& settings)
{
    // With no automation this returns silently and form.notify stays empty.
    if (!form.automation)
        return;
    const auto owner = std::make_shared<NotifyService>(form, controls, settings);
    form.notify = owner;
    NotifyService* service = owner.get();
    service->make_section();
    // read runs inside run_handler, so a bad settings section is reported and binding still goes
    // on to load the token.
    run_handler([service]() { service->read(); });
    service->load_token_then_start();
}

void finish_notifications(MainWindow& form, int grace_ms)
{
    // The static_cast assumes that form.notify holds a NotifyService, which is what
    // bind_notifications stores in it.
    if (form.notify)
        static_cast<NotifyService*>(form.notify.get())->finish(grace_ms);
}

}  // namespace rx42
