// The replay of the trade journal: a robot on simulated time writes a real journal, and the
// replay of that journal with the run's own settings must decide every check as the run did.

#include "automation_rig.h"
#include "test_automation.h"

#include "core/journal/journal_replay.h"
#include "core/journal/replay_report.h"
#include "core/trading_limits/decimal_price.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace rx42;
using rx42::testing::AutomationRig;

namespace {

struct Offer {
    const char* sell;
    const char* buy;
    const char* buy_count;
};

// Offers that reach every decision with a threshold of 0,50 and a fake band of 20..30: buys at
// two prices, a spread too small, a fake, an empty count, a price that is no number, one of zero,
// different layouts.
const Offer kOffers[] = {
    {"96,00", "95,00", "15"}, {"96,00", "95,80", "15"}, {"96,00", "95,00", "25"}, {"96,00", "abc", "15"},
    {"96,00", "0,00", "15"},  {"96,00", "95,5", "15"},  {"97,00", "95,40", "12"}, {"96,00", "95,00", ""},
    {"96,00", "95,10", "31"}, {"95,00", "96,00", "15"},
};

struct Session {
    int max_hour = 0;
    int max_session = 0;
    QString caps;
    bool dry_run = false;
};

// A run of 100 simulated minutes over ETH and BNB whose offers change every 5 seconds, started
// again whenever it stops (after a purchase chain); the local clock follows the simulated one. Returns the journal's path in `dir`.
QString record_session(const QTemporaryDir& dir, const Session& s)
{
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    AutomationRig rig;
    const QDateTime start = rig.now;
    rig.arm_to_buy();
    rig.limits.se_max_hour.set_value(s.max_hour);
    rig.limits.se_max_session.set_value(s.max_session);
    rig.limits.set_caps(s.caps);
    rig.limits.chbx_dry_run.set_checked(s.dry_run);
    rig.tick({"ETH", "BNB"});
    // The intervals of the practice settings: a currency stays for a whole pass.
    TradingTimers& t = rig.robot.timers;
    t.Timer_start.set_interval(1000);
    t.Timer_switcher.set_interval(400);
    t.Timer_buy_price.set_interval(1200);
    t.timer_cell_price.set_interval(1200);
    t.Timer_buy.set_interval(800);
    t.Timer_click_all.set_interval(800);
    t.Timer_buy_eth.set_interval(800);
    t.Timer_curr_switcher.set_interval(8000);
    rig.robot.attach_journal(JournalStore::open(path));
    quint32 seed = 12345;
    const auto set_offers = [&]() {
        for (const char* code : {"ETH", "BNB"}) {
            seed = seed * 1103515245u + 12345u;
            const Offer& o = kOffers[(seed >> 16) % std::size(kOffers)];
            rig.offer(code, o.sell, o.buy, "12", o.buy_count);
        }
    };
    set_offers();
    rig.robot.start_cycle();
    for (qint64 t = 0; t < 100 * 60 * 1000; t += 250) {
        if (t % 5000 == 0)
            set_offers();
        // A purchase chain ends the cycle; the user starts it again.
        if (rig.running().isEmpty())
            rig.robot.start_cycle();
        rig.now = start.addMSecs(rig.clock.now_ms());
        rig.clock.advance(250);
    }
    return path;
}

struct Step {
    QString currency;
    QString price;
    qint64 at_ms = 0;
};

std::vector<Step> confirming_steps(const QString& path)
{
    std::vector<Step> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("steps"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(QStringLiteral("SELECT currency, price, at_ms FROM purchase_steps WHERE step IN ('confirm', "
                                   "'would_buy') ORDER BY at_ms, id"),
                    db);
        while (q.next())
            out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("steps"));
    return out;
}

PurchaseLimits limits_of(const Session& s)
{
    PurchaseLimits limits;
    limits.max_per_hour = s.max_hour;
    limits.max_per_session = s.max_session;
    for (const QString& entry : s.caps.split(u';', Qt::SkipEmptyParts))
        limits.max_price.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    return limits;
}

QString normal_price(const QString& text)
{
    const std::optional<DecimalPrice> price = read_page_price(text);
    return price ? price->text() : text;
}

}  // namespace

void JournalReplayTest::replay_with_recorded_settings_reproduces_live_decisions_data()
{
    QTest::addColumn<int>("max_hour");
    QTest::addColumn<int>("max_session");
    QTest::addColumn<QString>("caps");
    QTest::addColumn<bool>("dry_run");
    QTest::newRow("no limits") << 0 << 0 << QString() << false;
    QTest::newRow("hourly limit, a cap on ETH") << 3 << 0 << QStringLiteral("ETH=95.20") << false;
    QTest::newRow("session limit") << 0 << 4 << QString() << false;
    QTest::newRow("dry run, hourly limit, a cap on BNB") << 2 << 0 << QStringLiteral("BNB=95.00") << true;
}

void JournalReplayTest::replay_with_recorded_settings_reproduces_live_decisions()
{
    QFETCH(int, max_hour);
    QFETCH(int, max_session);
    QFETCH(QString, caps);
    QFETCH(bool, dry_run);
    const Session session{max_hour, max_session, caps, dry_run};
    QTemporaryDir dir;
    const QString path = record_session(dir, session);

    QString error;
    const std::optional<RecordedChecks> checks = read_recorded_checks(path, 0, std::numeric_limits<qint64>::max(), &error);
    QVERIFY2(checks, qPrintable(error));
    QVERIFY(checks->size() > 200);
    ReplaySettings settings;
    settings.limits = limits_of(session);
    std::vector<ReplayedCheck> each;
    const ReplayResult result = replay_checks(*checks, settings, &each);

    // Every check decided as live, and the run met the decisions this test is about.
    QCOMPARE(each.size(), checks->size());
    QSet<QString> seen;
    for (std::size_t i = 0; i < each.size(); ++i) {
        const RecordedCheck& c = (*checks)[i];
        const QString& decision = checks->text(c.decision);
        const QString replayed = decision_text(each[i].outcome);
        QVERIFY2(replayed == decision, qPrintable(QStringLiteral("check %1 (%2 %3/%4 orders %5): live %6, replay %7")
                                                      .arg(i)
                                                      .arg(checks->text(c.currency), checks->text(c.sell_text),
                                                           checks->text(c.buy_text), checks->text(c.buy_orders),
                                                           decision, replayed)));
        seen.insert(decision);
    }
    for (const char* decision : {"покупка", "спред мал", "фейк", "не число", "цена не выше нуля", "разная запись цен"})
        QVERIFY2(seen.contains(QString::fromUtf8(decision)), decision);
    if (max_hour || max_session || !caps.isEmpty())
        QVERIFY(seen.contains(QStringLiteral("предел")));

    // The purchases: the same currencies and prices at the same checks as the confirming steps.
    const std::vector<Step> steps = confirming_steps(path);
    QVERIFY(!steps.empty());
    QCOMPARE(result.purchases.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const RecordedCheck& c = (*checks)[result.purchases[i].index];
        QCOMPARE(checks->text(c.currency), steps[i].currency);
        QCOMPARE(normal_price(checks->text(c.buy_text)), steps[i].price);
        QCOMPARE(c.confirmed_at_ms, steps[i].at_ms);
    }
}

void JournalReplayTest::other_settings_change_the_decisions()
{
    QTemporaryDir dir;
    const QString path = record_session(dir, Session{});
    QString error;
    const RecordedChecks checks = *read_recorded_checks(path, 0, std::numeric_limits<qint64>::max(), &error);
    const auto purchases = [&](const ReplaySettings& s) {
        QStringList out;
        for (const ReplayedCheck& p : replay_checks(checks, s).purchases)
            out << checks.text(checks[p.index].currency) + u' ' + normal_price(checks.text(checks[p.index].buy_text));
        return out;
    };
    const QStringList live = purchases(ReplaySettings{});

    // A threshold of 1,10 buys only where the spread is 1,20 or more (the sell-side price may be
    // that of the offer before, as the two sides are read seconds apart); none is 2,00 or more.
    ReplaySettings wide;
    wide.threshold = QStringLiteral("1,10");
    const ReplayResult wide_result = replay_checks(checks, wide);
    QVERIFY(!wide_result.purchases.empty());
    QVERIFY(int(wide_result.purchases.size()) < live.size());
    double spread_sum = 0;
    for (const ReplayedCheck& p : wide_result.purchases) {
        const RecordedCheck& c = checks[p.index];
        const QString& sell = checks.text(c.sell_text);
        const QString& buy = checks.text(c.buy_text);
        const double spread = read_page_price(sell)->minus(*read_page_price(buy)).to_double();
        QVERIFY2(spread >= 1.2, qPrintable(sell + u'/' + buy));
        spread_sum += spread;
    }
    QVERIFY(qAbs(wide_result.mean_spread() - spread_sum / double(wide_result.purchases.size())) < 1e-9);
    wide.threshold = QStringLiteral("2,00");
    QVERIFY(purchases(wide).isEmpty());

    // A threshold below zero buys nothing, as live: every check that compared is refused for it.
    ReplaySettings below_zero;
    below_zero.threshold = QStringLiteral("-0,01");
    const ReplayResult refused = replay_checks(checks, below_zero);
    QCOMPARE(refused.bought, 0);
    const auto refusals = std::find_if(refused.by_decision.begin(), refused.by_decision.end(),
                                       [](const auto& d) { return d.first == QStringLiteral("порог ниже нуля"); });
    QVERIFY(refusals != refused.by_decision.end() && refusals->second > 200);

    // A sweep, its thresholds on several threads, decides each as a replay of its own.
    const QStringList thresholds{"0.00", "0.50", "1.00", "1.50", "2.00"};
    const std::vector<ReplayResult> swept = sweep_checks(checks, ReplaySettings{}, thresholds);
    QCOMPARE(swept.size(), std::size_t(thresholds.size()));
    for (qsizetype i = 0; i < thresholds.size(); ++i) {
        ReplaySettings one;
        one.threshold = thresholds[i];
        const ReplayResult alone = replay_checks(checks, one);
        QCOMPARE(std::size_t(swept[std::size_t(i)].bought), alone.purchases.size());
        QCOMPARE(swept[std::size_t(i)].by_decision, alone.by_decision);
    }
    QVERIFY(swept.front().bought > swept.back().bought);

    // A band of 26..40 lets the offers of 25 orders through; one of 0..40 takes in every count
    // of the run (the empty count text is 0) and leaves no buy.
    ReplaySettings band;
    band.fake_low = 26;
    band.fake_high = 40;
    QVERIFY(purchases(band).size() > live.size());
    band.fake_low = 0;
    QVERIFY(purchases(band).isEmpty());

    // Only ETH, capped at 95.20: the 95,40 offers are refused; then an hourly limit of one.
    ReplaySettings capped;
    capped.currencies = {QStringLiteral("ETH")};
    capped.limits.max_price.insert(QStringLiteral("ETH"), QStringLiteral("95.20"));
    const QStringList eth = purchases(capped);
    QVERIFY(!eth.isEmpty());
    QVERIFY(live.contains(QStringLiteral("ETH 95.40")));
    for (const QString& p : eth)
        QVERIFY2(p == QStringLiteral("ETH 95.00") || p == QStringLiteral("ETH 95.10"), qPrintable(p));
    capped.limits.max_per_hour = 1;
    // Reached, the limit switches "автопокупка" off for the rest of the run, as live: one in 100
    // minutes, not one in each hour.
    QCOMPARE(purchases(capped).size(), 1);
}

void JournalReplayTest::journal_is_read_only_and_errors_are_clear()
{
    QTemporaryDir dir;
    const QString path = record_session(dir, Session{});
    const auto digest = [&]() {
        QByteArray all;
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile f(path + suffix);
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return QCryptographicHash::hash(all, QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();
    QFile::setPermissions(path, QFile::ReadOwner);
    QString error;
    const auto checks = read_recorded_checks(path, 0, std::numeric_limits<qint64>::max(), &error);
    QVERIFY2(checks && !checks->empty(), qPrintable(error));
    QCOMPARE(digest(), before);

    // A date range keeps the checks inside it.
    const qint64 middle = (*checks)[checks->size() / 2].at_ms;
    const auto later = read_recorded_checks(path, middle, std::numeric_limits<qint64>::max(), &error);
    QVERIFY(later && !later->empty() && later->size() < checks->size());
    QVERIFY(later->front().at_ms >= middle);

    // The same rows with the same texts, in the same order, each text once in the table.
    const auto same_checks = [](const RecordedChecks& got, const RecordedChecks& want) {
        QCOMPARE(got.size(), want.size());
        QCOMPARE(got.texts.size(), want.texts.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const RecordedCheck& a = want[i];
            const RecordedCheck& b = got[i];
            QCOMPARE(b.at_ms, a.at_ms);
            QCOMPARE(b.run, a.run);
            QCOMPARE(b.confirmed_at_ms, a.confirmed_at_ms);
            QCOMPARE(b.fake_low, a.fake_low);
            QCOMPARE(b.fake_high, a.fake_high);
            QCOMPARE(b.buy_orders_read(), a.buy_orders_read());
            for (const auto text : {&RecordedCheck::currency, &RecordedCheck::sell_text, &RecordedCheck::buy_text,
                                    &RecordedCheck::buy_orders, &RecordedCheck::threshold, &RecordedCheck::decision})
                QCOMPARE(got.text(b.*text), want.text(a.*text));
        }
    };

    // Read in parts of a few ids each, on threads of their own: the same checks, and the same
    // purchases.
    for (const qint64 from : {qint64(0), middle}) {
        const auto whole = read_recorded_checks(path, from, std::numeric_limits<qint64>::max(), &error);
        const auto parts = read_recorded_checks(path, from, std::numeric_limits<qint64>::max(), &error, nullptr, {}, 7);
        QVERIFY2(whole && parts, qPrintable(error));
        same_checks(*parts, *whole);
        if (QTest::currentTestFailed())
            return;
        std::vector<std::size_t> bought_whole, bought_parts;
        for (const ReplayedCheck& p : replay_checks(*whole, ReplaySettings{}).purchases)
            bought_whole.push_back(p.index);
        for (const ReplayedCheck& p : replay_checks(*parts, ReplaySettings{}).purchases)
            bought_parts.push_back(p.index);
        QVERIFY(!bought_whole.empty());
        QCOMPARE(bought_parts, bought_whole);
    }

    // Ids far apart (rows deleted by hand, then more written): the same checks. A journal without
    // checks is read as none, not as an error.
    const auto copy_with = [&](const QString& name, const QString& change) {
        const QString copy = dir.filePath(name);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QSqlQuery q(db);
            if (!db.open() || !q.exec(QStringLiteral("VACUUM INTO '%1'").arg(copy)))
                return QString();
            db.close();
            db.setDatabaseName(copy);
            db.setConnectOptions();
            QSqlQuery c(db);
            if (!db.open() || !c.exec(change))
                return QString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
        return copy;
    };
    const QString sparse = copy_with(QStringLiteral("sparse.sqlite"),
                                     QStringLiteral("UPDATE price_checks SET id = id + 100000000 WHERE id > "
                                                    "(SELECT min(id) + 3 FROM price_checks)"));
    QVERIFY(!sparse.isEmpty());
    const auto far = read_recorded_checks(sparse, 0, std::numeric_limits<qint64>::max(), &error, nullptr, {}, 7);
    QVERIFY2(far, qPrintable(error));
    same_checks(*far, *checks);
    if (QTest::currentTestFailed())
        return;
    const QString empty = copy_with(QStringLiteral("empty.sqlite"), QStringLiteral("DELETE FROM price_checks"));
    QVERIFY(!empty.isEmpty());
    const auto none = read_recorded_checks(empty, 0, std::numeric_limits<qint64>::max(), &error);
    QVERIFY2(none && none->empty(), qPrintable(error));

    // Missing, not a database, a database without the journal's tables.
    QVERIFY(!read_recorded_checks(dir.filePath("none.sqlite"), 0, 1, &error));
    QVERIFY2(error.contains(QStringLiteral("не найден")), qPrintable(error));
    QFile junk(dir.filePath("junk.sqlite"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    error.clear();
    QVERIFY(!read_recorded_checks(junk.fileName(), 0, 1, &error));
    QVERIFY2(error.contains(QStringLiteral("не читается")), qPrintable(error));
    QCOMPARE(QFile(junk.fileName()).size(), 4096);
}

void JournalReplayTest::texts_are_held_once_and_joined_by_text()
{
    // Prices, counts after a blank, words: enough for the table to grow a few times.
    const auto text = [](int i) {
        return (i % 3 == 0   ? QStringLiteral("%1,%2").arg(i / 100).arg(i % 100, 2, 10, QLatin1Char('0'))
                : i % 3 == 1 ? QStringLiteral(" %1").arg(i)
                             : QStringLiteral("решение %1").arg(i))
            .toUtf8();
    };
    const auto intern = [](RecordedTexts& t, const QByteArray& bytes) {
        return t.intern(bytes.constData(), std::size_t(bytes.size()));
    };
    RecordedTexts a;
    QCOMPARE(a.intern(nullptr, 0), RecordedTexts::kNull);
    const RecordedTexts::Id empty = intern(a, QByteArray(""));
    QVERIFY(empty != RecordedTexts::kNull);
    std::vector<RecordedTexts::Id> ids;
    for (int i = 0; i < 3000; ++i)
        ids.push_back(intern(a, text(i)));
    QCOMPARE(a.size(), std::size_t(3002));  // the null text, the empty one and each of them once
    for (int i = 0; i < 3000; ++i) {
        QCOMPARE(intern(a, text(i)), ids[std::size_t(i)]);
        QCOMPARE(a.find(QString::fromUtf8(text(i))), std::optional(ids[std::size_t(i)]));
        QCOMPARE(a.text(ids[std::size_t(i)]), QString::fromUtf8(text(i)));
    }
    QCOMPARE(a.find(QString()), std::optional(empty));
    QVERIFY(!a.find(QStringLiteral("покупка")));

    // Another table sharing half of them, joined: the same texts keep their ids, the new ones
    // come with the readings their own table made, and each is found by its text afterwards.
    RecordedTexts b;
    for (int i = 1500; i < 4500; ++i)
        intern(b, text(i));
    const std::vector<RecordedTexts::Id> joined = a.take_in(b);
    QCOMPARE(a.size(), std::size_t(4502));
    for (int i = 1500; i < 4500; ++i) {
        const RecordedTexts::Id from = *b.find(QString::fromUtf8(text(i)));
        const RecordedTexts::Id to = joined[from];
        if (i < 3000)
            QCOMPARE(to, ids[std::size_t(i)]);
        QCOMPARE(a.text(to), b.text(from));
        QCOMPARE(a.trimmed(to), b.trimmed(from));
        QCOMPARE(a.order_count(to), b.order_count(from));
        QCOMPARE(a.number(to).empty, b.number(from).empty);
        QCOMPARE(a.number(to).value, b.number(from).value);
        QCOMPARE(a.number(to).decimals, b.number(from).decimals);
        QCOMPARE(intern(a, text(i)), to);
    }
    QCOMPARE(a.size(), std::size_t(4502));
    // The readings are the check's, here of texts the join added: a count after a blank, a
    // price with its decimals.
    const RecordedTexts::Id count = *a.find(QStringLiteral(" 4000"));
    QCOMPARE(a.trimmed(count), QStringLiteral("4000"));
    QCOMPARE(a.order_count(count), 4000);
    const RecordedTexts::Id price = *a.find(QStringLiteral("42,00"));
    QCOMPARE(a.number(price).value, std::optional(4200));
    QCOMPARE(a.number(price).decimals, 2);
}

void JournalReplayTest::sweep_thresholds_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("thresholds");
    QTest::newRow("decimals of the most precise") << "0,1" << "0,5" << "0,10" << QStringList{"0.10", "0.20", "0.30", "0.40", "0.50"};
    QTest::newRow("whole numbers") << "50" << "70" << "10" << QStringList{"50", "60", "70"};
    QTest::newRow("to not on a step") << "0.5" << "1.2" << "0.5" << QStringList{"0.5", "1.0"};
    QTest::newRow("negative start") << "-0.2" << "0.2" << "0.2" << QStringList{"-0.2", "0.0", "0.2"};
    QTest::newRow("one value") << "1" << "1" << "1" << QStringList{"1"};
    QTest::newRow("zero step") << "1" << "2" << "0" << QStringList{};
    QTest::newRow("backwards") << "2" << "1" << "1" << QStringList{};
    QTest::newRow("not a number") << "1x" << "2" << "1" << QStringList{};
    QTest::newRow("too many") << "0" << "100" << "0.001" << QStringList{};
    // Each value is a threshold the check reads: its digits one signed 32-bit number. Beyond that
    // the check reads no number, and the scaling to the finest decimals overflowed 64 bits
    // (100000000 at eleven decimals became -84467440.73709551616).
    QTest::newRow("largest the check reads") << "21474836.46" << "21474836.47" << "0.01"
                                             << QStringList{"21474836.46", "21474836.47"};
    QTest::newRow("to beyond what the check reads") << "21474836.46" << "21474836.48" << "0.01" << QStringList{};
    QTest::newRow("from scaled past 64 bits") << "100000000" << "100000000" << "0.00000000001" << QStringList{};
    QTest::newRow("to scaled past 64 bits") << "0" << "999999999999999" << "0.0001" << QStringList{};
    QTest::newRow("step beyond what the check reads") << "0" << "0" << "2147483648" << QStringList{};
    QTest::newRow("lowest the check reads") << "-2147483648" << "-2147483648" << "1" << QStringList{"-2147483648"};
    QTest::newRow("from below what the check reads") << "-2147483649" << "0" << "1000000000" << QStringList{};
}

void JournalReplayTest::sweep_thresholds()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, step);
    QFETCH(QStringList, thresholds);
    const std::optional<QStringList> got = rx42::sweep_thresholds(from, to, step);
    QCOMPARE(got.value_or(QStringList{}), thresholds);
}

// A journal with two live runs' confirming clicks and a dry run's "would buy": what the robot did
// counts them apart (the command line, the tab and the CSV), and the replay's own purchases still
// follow every decision that went through.
void JournalReplayTest::live_and_dry_purchases_are_counted_apart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    const qint64 t0 = 1'700'000'000'000;
    const auto run = [&](bool dry, int purchases, qint64 from) {
        auto journal = JournalStore::open(path);
        QVERIFY2(journal->is_open(), qPrintable(journal->error()));
        for (int i = 0; i < purchases; ++i) {
            const qint64 at = from + i * 60000;
            PriceCheckRow check{QStringLiteral("ETH"), QStringLiteral("96,00"), QStringLiteral("95,00"), QStringLiteral("12"),
                                QStringLiteral("15"), QStringLiteral("0,50"), 20, 30, QStringLiteral("1.00"),
                                QStringLiteral("покупка"), {}};
            QVERIFY(journal->add_price_check(at, check));
            QVERIFY(journal->add_purchase_step(at + 4000, dry ? PurchaseStep::would_buy : PurchaseStep::confirm,
                                               QStringLiteral("ETH"), QStringLiteral("95.00"), QStringLiteral("1.00")));
        }
        // A check that passed but whose chain was cancelled: decided, not bought.
        PriceCheckRow cancelled{QStringLiteral("ETH"), QStringLiteral("96,00"), QStringLiteral("95,00"), QStringLiteral("12"),
                                QStringLiteral("15"), QStringLiteral("0,50"), 20, 30, QStringLiteral("1.00"),
                                QStringLiteral("покупка"), {}};
        QVERIFY(journal->add_price_check(from + purchases * 60000, cancelled));
        QVERIFY(journal->add_purchase_step(from + purchases * 60000 + 4000,
                                           dry ? PurchaseStep::would_cancel : PurchaseStep::cancel, QStringLiteral("ETH"),
                                           QStringLiteral("95.00"), {}, {}, QStringLiteral("цена изменилась")));
    };
    run(false, 2, t0);
    run(true, 1, t0 + 3'600'000);

    ReplayRequest request;
    request.journal = path;
    QString error;
    const std::optional<ReplayReport> report = replay_journal(request, &error);
    QVERIFY2(report, qPrintable(error));
    QCOMPARE(int(report->live.size()), 2);
    QCOMPARE(int(report->dry.size()), 1);
    QCOMPARE(report->dry[0].at_ms, t0 + 3'600'000);
    QVERIFY2(report_lines(*report).constLast().contains(QStringLiteral("(live 2, dry 1)")),
             qPrintable(report_lines(*report).constLast()));
    const QString csv = QString::fromUtf8(report_csv(*report));
    QCOMPARE(csv.count(QStringLiteral("робот, пробный прогон")), 1);
}
