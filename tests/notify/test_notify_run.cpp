// The built program as a new user sets it up: the bot token given to `rx42 --telegram-token` on
// standard input, the [notify] keys in rx42.ini pointing at a loopback fake Bot API, then practice
// runs. The purchase message with its pay-by time arrives within a second of the confirming
// click; the next run holds its purchase while the first is unpaid, until /paid; the token is in
// no file but its own.

#include "fake_bot_api.h"
#include "program_run.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace rx42::testing;

namespace {

const QString kToken = QStringLiteral("5550123:AAE-rx42_practice_TOKEN_x9");
const QString kChat = QStringLiteral("1001");
const QString kNoBus = QStringLiteral("unix:path=/nonexistent/rx42-test-bus");

qint64 confirm_click_ms(const QString& folder)
{
    const QString name = QStringLiteral("notify-run-check");
    qint64 at = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("rx42.journal.sqlite")));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT MIN(at_ms) FROM purchase_steps WHERE step = 'confirm'")) && q.next())
                at = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return at;
}

}  // namespace

class NotifyRunTest : public QObject {
    Q_OBJECT
private slots:
    void practice_purchase_is_told_and_the_next_waits_for_paid();
};

void NotifyRunTest::practice_purchase_is_told_and_the_next_waits_for_paid()
{
    FakeBotApi api(kToken);
    QVERIFY(api.start());
    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    run.set_environment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), kNoBus);
    {
        QFile ini(QDir(run.folder()).filePath(QStringLiteral("rx42.ini")));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("\r\n[notify]\r\ntelegram_api=%1\r\ntelegram_chat=%2\r\nremote=1\r\nmachine=desk\r\n")
                      .arg(api.base(), kChat)
                      .toLatin1());
    }

    // The token on standard input, as the README says; no secret store runs here.
    QProcess token;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), kNoBus);
    token.setProcessEnvironment(environment);
    token.setWorkingDirectory(run.folder());
    token.start(run.program(), {QStringLiteral("--telegram-token")});
    QVERIFY(token.waitForStarted(30000));
    token.write(kToken.toLatin1() + '\n');
    token.closeWriteChannel();
    QVERIFY(token.waitForFinished(60000));
    const QString said = QString::fromUtf8(token.readAllStandardOutput() + token.readAllStandardError());
    QVERIFY2(token.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("rx42.telegram-token")), qPrintable(said));
    QVERIFY(!said.contains(kToken));

    run.start({QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("120")});
    QVERIFY2(run.wait_for_end(200000) && run.exit_code() == 0, qPrintable(run.report()));
    const QStringList texts = api.texts();
    const qsizetype bought = texts.indexOf(QRegularExpression(
        QStringLiteral("^rx42 · desk · запуск \\d+ · практика\nКуплено: ETH по [0-9.]+, спред [0-9.]+, [0-9.]+ RUB\\. Оплатить до (\\d\\d\\.\\d\\d )?\\d\\d:\\d\\d$")));
    QVERIFY2(bought >= 0, qPrintable(texts.join(QStringLiteral("\n---\n"))));
    const qint64 confirmed = confirm_click_ms(run.folder());
    QVERIFY(confirmed > 0);
    const qint64 after_click = api.message_wall_times()[bought] - confirmed;
    QVERIFY2(after_click >= 0 && after_click <= 1000, qPrintable(QString::number(after_click)));
    QCOMPARE(api.messages()[bought]["reply_markup"]["inline_keyboard"][0][0]["text"].toString(), QStringLiteral("Оплачено"));
    QVERIFY(texts.first().endsWith(QStringLiteral("\nПрограмма запущена")));
    QVERIFY2(texts.last().endsWith(QStringLiteral("\nПрограмма остановлена; не оплачено покупок: 1")), qPrintable(texts.last()));

    // The next run: every passing check is held while the first purchase is unpaid, until /paid.
    const qsizetype from = run.output().size();
    run.start({QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("150")});
    QVERIFY2(run.wait_for_output(QStringLiteral("Покупка отложена - не оплачено покупок: 1 (не больше 1)"), 200000, from),
             qPrintable(run.report()));
    QVERIFY(!run.output().mid(from).contains(QStringLiteral("запускаем покупку")));
    api.add_message(kChat, QStringLiteral("/paid"));
    QVERIFY2(run.wait_for_end(250000) && run.exit_code() == 0, qPrintable(run.report()));
    const QString second = run.output().mid(from);
    QVERIFY2(second.indexOf(QStringLiteral("Оплата отмечена (telegram)")) < second.indexOf(QStringLiteral("запускаем покупку")),
             qPrintable(second));
    QVERIFY(api.texts().filter(QStringLiteral("Оплата отмечена: ETH по")).size() >= 1);
    QVERIFY(api.texts().contains(api.texts()[texts.size()].section(u'\n', 0, 0) + QStringLiteral("\nПрограмма запущена; не оплачено покупок: 1")));

    // The token is in its own file and nowhere else: not the settings, the logs, the journal.
    QDirIterator files(run.folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int looked_at = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QStringLiteral("/rx42.telegram-token")) || path == run.program())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray contents = file.readAll();
        ++looked_at;
        QVERIFY2(!contents.contains(kToken.section(u':', 1).toLatin1()), qPrintable(path));
    }
    QVERIFY(looked_at >= 3);  // rx42.ini, debug.log, the journal
    QVERIFY(!run.output().contains(kToken.section(u':', 1)) && !run.errors().contains(kToken.section(u':', 1)));
    QFile token_file(QDir(run.folder()).filePath(QStringLiteral("rx42.telegram-token")));
    QCOMPARE(token_file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

QTEST_GUILESS_MAIN(NotifyRunTest)
#include "test_notify_run.moc"
