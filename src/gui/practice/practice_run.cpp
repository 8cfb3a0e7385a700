#include "gui/practice/practice_run.h"

#include "gui/main_window/settings_watch.h"

#include "core/automation/page_scripts.h"
#include "core/common/int_text.h"
#include "gui/widgets/spin_edit.h"
#include "platform/inspection/inspection_channel.h"
#include "platform/shell/run_later.h"
#include "gui/main_window/main_window.h"
#include "core/trading_limits/decimal_price.h"
#include "platform/shell/handler_connection.h"

#include <QPushButton>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHostAddress>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace rx42 {

const char* const kPracticeDefaultUrl =
    "qrc:/practice/p2p.html?sell_ETH=250,900.00&buy_ETH=250,880.00&orders_sell_ETH=140&orders_buy_ETH=212"
    "&drift_sell=300&drift_ms=1000";

namespace {

const QStringList kPracticeCurrencies{QStringLiteral("ETH"), QStringLiteral("BNB"), QStringLiteral("BUSD"),
                                      QStringLiteral("BTC"), QStringLiteral("USDT")};

void print_line(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The protocol line of a page dialog the practice run dismissed: its kind and a short head of its
// text on one line (the page chooses the text; it must not make lines of its own).
QString dismissed_dialog_line(TCefJsDialogType type, const QString& text)
{
    static const char* const kinds[] = {"alert", "confirm", "prompt"};
    constexpr int kHead = 80;
    QString head = text.left(kHead);
    for (QChar& c : head) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            c = u' ';
    }
    if (text.size() > kHead)
        head += QStringLiteral("...");
    return QStringLiteral("Окно страницы (%1) закрыто без ответа: %2").arg(QLatin1String(kinds[type]), head);
}

}  // namespace

std::optional<PracticeOptions> take_practice_options(QStringList& arguments, QString& error)
{
    std::optional<PracticeOptions> options;
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--practice")) {
            if (!options)
                options.emplace();
            // An address may follow; the next option may not be taken for one.
            if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--")))
                options->url = arguments.at(++i);
        } else if (argument == QLatin1String("--dry-run")) {
            if (!options)
                options.emplace();
            options->dry_run = true;
        } else if (argument == QLatin1String("--dry-purchases")) {
            const std::optional<int> count = i + 1 < arguments.size() ? parse_int(arguments.at(i + 1)) : std::nullopt;
            if (!count || *count < 1 || arguments.at(i + 1).trimmed() != arguments.at(i + 1)) {
                error = QStringLiteral("--dry-purchases needs a number of dry purchases, 1 or more");
                return std::nullopt;
            }
            ++i;
            if (!options)
                options.emplace();
            options->dry_run = true;
            options->dry_purchases = *count;
        } else if (argument == QLatin1String("--max-session") || argument == QLatin1String("--max-hour")) {
            const std::optional<int> count = i + 1 < arguments.size() ? parse_int(arguments.at(i + 1)) : std::nullopt;
            if (!count || *count < 0 || arguments.at(i + 1).trimmed() != arguments.at(i + 1)) {
                error = argument + QStringLiteral(" needs a number of purchases, 0 or more (0: no limit)");
                return std::nullopt;
            }
            ++i;
            if (!options)
                options.emplace();
            (argument == QLatin1String("--max-session") ? options->max_session : options->max_hour) = *count;
        } else if (argument == QLatin1String("--max-price")) {
            const QString value = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
            const qsizetype eq = value.indexOf(u'=');
            const QString code = value.left(eq);
            if (eq < 0 || !kPracticeCurrencies.contains(code) || !read_typed_price(value.mid(eq + 1))) {
                error = QStringLiteral("--max-price needs CODE=PRICE: CODE one of %1, PRICE a plain number such as 96.50")
                            .arg(kPracticeCurrencies.join(QStringLiteral(", ")));
                return std::nullopt;
            }
            ++i;
            if (!options)
                options.emplace();
            options->max_price.insert(code, value.mid(eq + 1));
        } else if (argument == QLatin1String("--practice-timeout")) {
            bool ok = false;
            const int seconds = i + 1 < arguments.size() ? arguments.at(i + 1).toInt(&ok) : 0;
            if (!ok || seconds <= 0 || seconds > kMaxPracticeTimeoutSeconds) {
                error = QStringLiteral("--practice-timeout needs a number of seconds from 1 to %1")
                            .arg(kMaxPracticeTimeoutSeconds);
                return std::nullopt;
            }
            ++i;
            if (!options)
                options.emplace();
            options->timeout_seconds = seconds;
        } else {
            rest.append(argument);
        }
    }
    if (options && options->url.isEmpty())
        options->url = QString::fromUtf8(kPracticeDefaultUrl);
    if (options) {
        QString why;
        const QString address = practice_address(options->url, why);
        if (address.isEmpty()) {
            error = QStringLiteral("--practice %1: %2. The practice run opens only the built-in practice page "
                                   "(qrc:/practice/p2p.html), a local file or a loopback address (127.0.0.0/8, ::1, "
                                   "localhost).")
                        .arg(options->url, why);
            return std::nullopt;
        }
        options->url = address;
    }
    arguments = rest;
    return options;
}

QString practice_address(const QString& given, QString& why)
{
    QUrl url(given, QUrl::StrictMode);
    if (url.isValid() && url.scheme().isEmpty()) {
        // A path: an existing local file.
        const QFileInfo file(given);
        if (!file.isFile()) {
            why = QStringLiteral("no such file");
            return {};
        }
        url = QUrl::fromLocalFile(file.absoluteFilePath());
    }
    if (!url.isValid()) {
        why = QStringLiteral("not a valid address");
        return {};
    }
    const QString scheme = url.scheme();
    const QString host = url.host();
    if (scheme == QLatin1String("qrc")) {
        if (!host.isEmpty() || url.path() != QLatin1String("/practice/p2p.html")) {
            why = QStringLiteral("not the built-in practice page");
            return {};
        }
    } else if (scheme == QLatin1String("file")) {
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
            why = QStringLiteral("a file on another machine");
            return {};
        }
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!url.userInfo().isEmpty()) {
            why = QStringLiteral("an address with a user name");
            return {};
        }
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 && !QHostAddress(host).isLoopback()) {
            why = QStringLiteral("%1 is not a loopback address").arg(host);
            return {};
        }
    } else {
        why = QStringLiteral("%1: addresses are not allowed").arg(scheme);
        return {};
    }
    return url.toString(QUrl::FullyEncoded);
}

void ConsoleDialogs::message_box(const QString& text)
{
    print_line(stderr, text);
}

PracticeRun::PracticeRun(MainWindow& form, PracticeOptions options)
    : QObject(&form)
    , form_(&form)
    , options_(std::move(options))
{
}

void PracticeRun::start()
{
    TradingAutomation* robot = form_->automation.get();
    if (!robot) {
        finish(1, QStringLiteral("the trading robot is not there"));
        return;
    }
    robot->protocol().set_line_listener([](const QString& line) { print_line(stdout, line); });
    // The limits of the command line are the run's alone: the settings file keeps its own.
    if (auto* watch = form_->findChild<SettingsWatch*>(QStringLiteral("SettingsWatch")))
        watch->stop_saving_limits();
    // Nobody uses the shell's context menu, header report or developer tools in an unattended
    // run: the inspection channel and the renderer of its page stay off.
    form_->browser_component.inspection().switch_off(QStringLiteral("not used by the practice run"));
    // Nor may a page take the run elsewhere (a script, a link, a server's redirect): the main frame
    // stays on pages the run may open (and on the browser's own empty and error pages, which lead
    // nowhere by themselves), and the run ends.
    connect_handler(&form_->browser_component, &BrowserComponent::before_browse, this,
            [this](BrowserId, const QString& url, bool main_frame, bool, bool& cancel) {
                QString why;
                if (!main_frame || url.startsWith(QLatin1String("about:")) || url.startsWith(QLatin1String("data:"))
                    || !practice_address(url, why).isEmpty())
                    return;
                cancel = true;
                run_later(this,
                          [this, url, why]() { finish(2, QStringLiteral("the page went to %1: %2").arg(url, why)); });
            });
    // No one is there to answer a page's dialog: it is dismissed at once, and the protocol says so.
    connect_handler(&form_->browser_component, &BrowserComponent::javascript_dialog, this,
            [robot](BrowserId, const QString&, TCefJsDialogType type, const QString& text, bool& suppress) {
                suppress = true;
                robot->protocol().writelog(dismissed_dialog_line(type, text));
            });
    const QString confirm = page_scripts::confirm_purchase_click_script();
    robot->on_script_sent = [this, confirm](const QString& code) {
        if (code == confirm)
            // Give the click a moment to reach the page before the browser closes.
            QTimer::singleShot(1000, this, [this]() { finish(0, QStringLiteral("the confirming purchase click was sent")); });
    };
    // A dry run goes on checking after each line saying what it would have bought; it ends after
    // the dry purchases asked for, or at the timeout.
    robot->on_purchase = [this](bool dry_run) {
        if (!dry_run)
            return;
        ++dry_purchases_;
        if (options_.dry_purchases && dry_purchases_ >= *options_.dry_purchases)
            finish(0, QStringLiteral("the dry run wrote %1 dry purchases; no click of a purchase was sent")
                          .arg(dry_purchases_));
    };
    QTimer::singleShot(options_.timeout_seconds * 1000, this, [this]() {
        if (options_.dry_run && dry_purchases_ > 0)
            finish(0, QStringLiteral("the dry run ended at its timeout of %1 s after %2 dry purchases; no click of a "
                                     "purchase was sent")
                          .arg(options_.timeout_seconds)
                          .arg(dry_purchases_));
        else
            finish(1, QStringLiteral("no purchase within %1 s").arg(options_.timeout_seconds));
    });
    wait_for_browser();
}

void PracticeRun::wait_for_browser()
{
    if (finished_ || !form_)
        return;
    // The run's page is loaded once the browser's own empty page has: a load asked for while that
    // one is under way can end without any report, and then a page that failed to load is never
    // loaded again.
    if (form_->browser_component.initialized() && form_->browser_component.first_load_ended())
        press_start();
    else
        QTimer::singleShot(100, this, [this]() { wait_for_browser(); });
}

void PracticeRun::press_start()
{
    MainWindowUi& ui = form_->ui;
    ui.cbbURLCbx->setEditText(options_.url);
    ui.chbx_auto->setChecked(true);
    ui.chbx_autobuy->setChecked(true);
    // The limits of the command line replace those of the settings file.
    if (options_.dry_run)
        ui.chbx_dry_run->setChecked(true);
    if (options_.max_session)
        ui.se_max_session->set_value(*options_.max_session);
    if (options_.max_hour)
        ui.se_max_hour->set_value(*options_.max_hour);
    const std::pair<const char*, QLineEdit*> caps[] = {{"ETH", ui.e_max_price_ETH}, {"BNB", ui.e_max_price_BNB},
                                                       {"BUSD", ui.e_max_price_BUSD}, {"BTC", ui.e_max_price_BTC},
                                                       {"USDT", ui.e_max_price_USDT}};
    for (const auto& [code, edit] : caps) {
        if (options_.max_price.contains(QLatin1String(code)))
            edit->setText(options_.max_price.value(QLatin1String(code)));
    }
    ui.btn_start->click();
    // Search once the start delay is over, as a user waits for the buttons to unlock.
    const int start_delay = form_->automation->timers.Timer_start.interval();
    QTimer::singleShot(start_delay, this, [this]() {
        if (!finished_ && form_)
            form_->ui.btn_search->click();
    });
}

void PracticeRun::finish(int status, const QString& why)
{
    if (finished_)
        return;
    finished_ = true;
    exit_status_ = status;
    if (!why.isEmpty())
        print_line(stderr, QStringLiteral("practice run: ") + why);
    if (form_)
        form_->close();
}

}  // namespace rx42
