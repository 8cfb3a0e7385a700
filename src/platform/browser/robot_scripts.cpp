#include "platform/browser/robot_scripts.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace rx42 {

namespace {

// The robot's reading and click scripts run in a world of their own: they see the page's
// document, not its scripts' objects, so a page that replaces DOM methods or getters can neither
// change what they read or click nor see them run (an error's stack taken in a page's function
// they call would name them).
constexpr quint32 kRobotWorld = QWebEngineScript::ApplicationWorld;

// A token for script source URLs that no page writes under by chance.
QString random_token()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// A script's source URL goes first: the console then names it for a syntax error anywhere in the
// script too (the engine takes it from the comment as it reads the script). Line numbers are one
// higher than in the text handed over.
QString with_source_url_first(const QString& code, const QString& source_url)
{
    return QStringLiteral("//# sourceURL=") + source_url + u'\n' + code;
}

// One of the robot's own scripts. It runs at the top level of the robot's world, so that its
// declarations (var) stay global there, inside try/catch: an error in it never reaches the console.
// Its console.log goes to a stand-in that keeps the text, and the completion value carries the
// outcome: [true, text] at its end (text null when it logged nothing), [false, null] when it
// failed. So the answer is exactly what the script logged, whatever the page does to its own
// console (many pages wrap console.log, and then the console names the wrapper as the source of
// every line), and it never travels through the console or the runtime's log.
QString robot_script(const QString& code)
{
    return QStringLiteral("{ let rx42_logged = null;"
                          " const console = { log: function (value) { rx42_logged = '' + value; } };\n"
                          "try {\n")
        + code + QStringLiteral("\n;[true, rx42_logged]} catch (rx42_script_error) {[false, null]} }");
}

}  // namespace

RobotScripts::RobotScripts(QObject* parent)
    : QObject(parent)
    , script_source_(QStringLiteral("rx42-script-") + random_token())
    , typed_source_prefix_(QStringLiteral("rx42-typed-") + random_token() + u'-')
{
}

quint64 RobotScripts::run(QWebEnginePage& page, BrowserId browser, const QString& code, bool answers)
{
    // One source URL for all of them: the engine compiles a text it has seen before only once.
    const QString text = with_source_url_first(robot_script(code), script_source_);
    const quint64 script = ++last_script_;
    if (!answers) {
        page.runJavaScript(text, kRobotWorld);
        return script;
    }
    awaited_.emplace(script, browser);
    const QPointer<RobotScripts> self(this);
    page.runJavaScript(text, kRobotWorld, [self, script](const QVariant& result) {
        if (self)
            self->finished(script, result);
    });
    return script;
}

quint64 RobotScripts::run_without_browser()
{
    // The step that sent it waits for an answer: before the browser exists nothing can read the
    // page.
    const quint64 script = ++last_script_;
    emit answered(0, PageAnswer{QString(), true, script});
    return script;
}

void RobotScripts::run_typed(QWebEnginePage& page, const QString& code)
{
    const quint64 script = ++last_script_;
    page.runJavaScript(with_source_url_first(code, typed_source_prefix_ + QString::number(script)),
                       QWebEngineScript::MainWorld);
}

void RobotScripts::console_line(BrowserId browser, const QString& message, const QString& source)
{
    // The debugging script's lines answer the robot; the page's own never do. Scripts run in the
    // order handed over: a robot's reading script sent before this one has answered by now, or
    // never will.
    if (const std::optional<quint64> typed = typed_script_of_source(source)) {
        answer_scripts_before(*typed);
        emit answered(browser, PageAnswer{message, false});
    }
}

void RobotScripts::page_lost(BrowserId browser)
{
    // The scripts that page was running went with it: each reading answers now, in the order
    // handed over, instead of never. Their completions, should any still come, find nothing
    // waiting.
    for (const quint64 lost : take_awaited(browser))
        emit answered(browser, PageAnswer{QString(), true, lost});
}

void RobotScripts::forget(BrowserId browser)
{
    take_awaited(browser);
}

std::vector<quint64> RobotScripts::take_awaited(BrowserId browser)
{
    std::vector<quint64> taken;
    for (auto awaited = awaited_.begin(); awaited != awaited_.end();) {
        if (awaited->second == browser) {
            taken.push_back(awaited->first);
            awaited = awaited_.erase(awaited);
        } else {
            ++awaited;
        }
    }
    return taken;
}

std::optional<quint64> RobotScripts::typed_script_of_source(const QString& source) const
{
    if (!source.startsWith(typed_source_prefix_))
        return std::nullopt;
    bool ok = false;
    const quint64 script = QStringView(source).mid(typed_source_prefix_.size()).toULongLong(&ok);
    return ok && script > 0 && script <= last_script_ ? std::optional<quint64>(script) : std::nullopt;
}

void RobotScripts::finished(quint64 script, const QVariant& result)
{
    answer_scripts_before(script);
    const auto awaited = awaited_.find(script);
    if (awaited == awaited_.end())
        return;
    const BrowserId browser = awaited->second;
    awaited_.erase(awaited);
    // Anything but [true, text] (a failure, or no value at all when the page went away) is a
    // script that did not run through. A script that logged nothing answers an empty text, as
    // one that logged an empty text.
    const QVariantList outcome = result.toList();
    const bool ran_through = outcome.size() == 2 && outcome.at(0).typeId() == QMetaType::Bool && outcome.at(0).toBool();
    emit answered(browser,
                  ran_through ? PageAnswer{outcome.at(1).toString(), false, script}
                              : PageAnswer{QString(), true, script});
}

void RobotScripts::answer_scripts_before(quint64 script)
{
    while (!awaited_.empty() && awaited_.begin()->first < script) {
        const auto [lost, browser] = *awaited_.begin();
        awaited_.erase(awaited_.begin());
        emit answered(browser, PageAnswer{QString(), true, lost});
    }
}

}  // namespace rx42
