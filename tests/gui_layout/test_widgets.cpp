/*
 * Exercises SpinEdit, CheckListBox, LogMemo, PanelStatusBar and TextBufferMemo through real key,
 * mouse and focus events on shown windows, plus a few direct calls. SpinFixture puts a spin edit
 * with the range 40 to 100000 beside a line edit. A test calls edit() before typing, because keys
 * reach the spin only once its window is active and it holds the focus, and leave() to move the
 * focus away and trigger clamping. Data-driven tests pair a _data function, which declares columns
 * and rows, with a body that fetches them by name.
 */
#include "test_gui_layout.h"

#include "core/common/handler_guard.h"
#include "gui/widgets/check_list_box.h"
#include "gui/widgets/log_memo.h"
#include "gui/widgets/panel_status_bar.h"
#include "gui/widgets/spin_edit.h"
#include "gui/widgets/text_buffer_memo.h"
#include "check_list_clicks.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace rx42;

namespace {

// A spin edit for delays, 40 to 100000, showing 2000, beside another control that can take the
// keyboard focus.
struct SpinFixture {
    // The window is declared first, so it is built before the two children that take it as parent,
    // and it deletes them when destroyed.
    QWidget window;
    SpinEdit* spin = new SpinEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    SpinFixture()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(spin);
        layout->addWidget(other);
        spin->set_range(40, 100000);
        spin->set_value(2000);
    }

    // Returns false rather than failing, so the caller's QVERIFY reports it; setFocus can only be
    // counted on once the window is active.
    bool edit()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        spin->setFocus();
        return QTest::qWaitFor([&] { return spin->hasFocus(); });
    }

    void type(const QString& text)
    {
        // Ctrl+A selects the shown 2000 so the typed text replaces it; for empty text, Backspace
        // deletes the selection.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(spin, Qt::Key_Backspace);
        else
            QTest::keyClicks(spin, text);
    }

    // Moving the focus to the line edit is what makes the spin clamp its typed text.
    void leave()
    {
        other->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return other->hasFocus(); }));
    }
};

}  // namespace

void SpinEditTest::typed_text_is_kept_until_the_focus_leaves_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value_while_editing");
    QTest::addColumn<QString>("text_after_leaving");
    QTest::addColumn<int>("value_after_leaving");

    // Typed 5 reads as 5 while editing and becomes 40 once the focus leaves.
    QTest::newRow("below the range") << "5" << 5 << "40" << 40;
    QTest::newRow("above the range") << "150000" << 150000 << "100000" << 100000;
    QTest::newRow("negative") << "-5" << -5 << "40" << 40;
    QTest::newRow("inside the range") << "2500" << 2500 << "2500" << 2500;
    // An in-range signed number keeps its plus sign after leaving.
    QTest::newRow("signed, inside") << "+77" << 77 << "+77" << 77;
    // A text that is no number reads as the minimum and stays as typed.
    QTest::newRow("emptied") << "" << 40 << "" << 40;
    // A lone minus sign is no number, so the value reads as the minimum 40 while the text stays as
    // typed.
    QTest::newRow("lone sign") << "-" << 40 << "-" << 40;
    // The text does not fit an int, so it counts as no number and reads 40.
    QTest::newRow("beyond 32 bits") << "99999999999" << 40 << "99999999999" << 40;
}

void SpinEditTest::typed_text_is_kept_until_the_focus_leaves()
{
    QFETCH(QString, typed);
    QFETCH(int, value_while_editing);
    QFETCH(QString, text_after_leaving);
    QFETCH(int, value_after_leaving);

    SpinFixture f;
    QVERIFY(f.edit());
    f.type(typed);
    QCOMPARE(f.spin->text(), typed);
    QCOMPARE(f.spin->value(), value_while_editing);
    f.leave();
    QCOMPARE(f.spin->text(), text_after_leaving);
    QCOMPARE(f.spin->value(), value_after_leaving);
}

void SpinEditTest::only_number_characters_can_be_typed()
{
    SpinFixture f;
    QVERIFY(f.edit());
    f.type(QStringLiteral("1x2 3b"));
    // Letters and the blank are refused, so only 1, 2 and 3 arrive.
    QCOMPARE(f.spin->text(), QStringLiteral("123"));
}

void SpinEditTest::set_from_code_clamps_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("below") << 10 << "40";
    QTest::newRow("above") << 200000 << "100000";
    QTest::newRow("inside") << 2500 << "2500";
    // The lowest int clamps to 40 like any other value below the range.
    QTest::newRow("lowest int") << std::numeric_limits<int>::min() << "40";
}

void SpinEditTest::set_from_code_clamps()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    SpinFixture f;
    f.spin->set_value(value);
    QCOMPARE(f.spin->text(), text);
}

void SpinEditTest::arrow_keys_step_inside_the_range_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("up") << "500" << int(Qt::Key_Up) << "501";
    QTest::newRow("down") << "500" << int(Qt::Key_Down) << "499";
    QTest::newRow("up at the maximum") << "100000" << int(Qt::Key_Up) << "100000";
    QTest::newRow("down at the minimum") << "40" << int(Qt::Key_Down) << "40";
    // Stepping starts from the clamped value, so Down from 5 gives 40 rather than 4.
    QTest::newRow("down from below the range") << "5" << int(Qt::Key_Down) << "40";
    // Empty text reads as 40, so Up gives 41.
    QTest::newRow("up from no number") << "" << int(Qt::Key_Up) << "41";
}

void SpinEditTest::arrow_keys_step_inside_the_range()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, text);
    SpinFixture f;
    QVERIFY(f.edit());
    f.type(typed);
    QTest::keyClick(f.spin, Qt::Key(key));
    QCOMPARE(f.spin->text(), text);
}

void SmallWidgetsTest::check_list_event_only_for_user_ticks_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("user");
    QTest::newRow("from code") << "code" << false;
    QTest::newRow("mouse on the mark") << "mouse" << true;
    QTest::newRow("space key") << "space" << true;
}

void SmallWidgetsTest::check_list_event_only_for_user_ticks()
{
    QFETCH(QString, how);
    QFETCH(bool, user);

    CheckListBox list;
    list.add_items({"ETH", "BNB", "BUSD"});
    list.resize(120, 100);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The spy sees only clickCheck: zero signals when code ticks, one per tick and untick from the
    // user, each carrying row 1.
    QSignalSpy ticks(&list, &CheckListBox::clickCheck);

    // Round 0 ticks row 1 and round 1 unticks it, so after both rounds the row is unchecked again.
    for (int round = 0; round < 2; ++round) {  // tick, then untick
        if (how == "code") {
            list.set_checked(1, round == 0);
        } else if (how == "mouse") {
            // The click goes to the viewport, at the point check_mark_of gives for row 1.
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, check_mark_of(list, 1));
        } else {
            list.setCurrentRow(1);
            list.setFocus();
            QTest::keyClick(&list, Qt::Key_Space);
        }
        QCOMPARE(list.checked(1), round == 0);
    }
    QVERIFY(!list.checked(0));
    QVERIFY(!list.checked(2));
    QCOMPARE(ticks.count(), user ? 2 : 0);
    if (user)
        QCOMPARE(ticks.first().first().toInt(), 1);
}

void SmallWidgetsTest::check_list_index_outside_the_list_throws()
{
    CheckListBox list;
    list.add_items({"ETH", "BNB", "BUSD", "BTC", "USDT"});
    // The index is checked at both ends, and the error text carries the offending index.
    for (int index : {5, -1}) {
        try {
            list.set_checked(index, true);
            QFAIL("no error");
        } catch (const HandlerError& e) {
            QCOMPARE(e.text(), QStringLiteral("List index out of bounds (%1)").arg(index));
        }
    }
    // Reading an out-of-range index returns false instead of throwing.
    QVERIFY(!list.checked(5));
}

void SmallWidgetsTest::log_memo_keeps_the_empty_first_line()
{
    LogMemo memo;
    memo.append_line(QStringLiteral("Загружаем сайт 09:05:07 2021.03.17"));
    memo.append_line(QStringLiteral(" 09:05:08 2021.03.17"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("\nЗагружаем сайт 09:05:07 2021.03.17\n 09:05:08 2021.03.17"));

    // The program's lines are not taken back by the user's undo.
    memo.setFocus();
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    // Three blocks remain, the empty first line and both appended ones, because the user's undo
    // does not take back lines added by code.
    QCOMPARE(memo.document()->blockCount(), 3);
}

void SmallWidgetsTest::log_memo_keeps_the_newest_lines()
{
    LogMemo memo;
    for (int i = 1; i <= LogMemo::kMaxLines + 5; ++i)
        memo.append_line(QString::number(i));
    QCOMPARE(memo.document()->blockCount(), LogMemo::kMaxLines);
    QCOMPARE(memo.document()->firstBlock().text(), QStringLiteral("6"));
    QCOMPARE(memo.document()->lastBlock().text(), QString::number(LogMemo::kMaxLines + 5));
}

void SmallWidgetsTest::log_memo_follows_the_end_only_from_the_bottom()
{
    LogMemo memo;
    memo.resize(300, 120);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QScrollBar* bar = memo.verticalScrollBar();
    for (int i = 0; i < 50; ++i)
        memo.append_line(QString::number(i));
    QVERIFY(bar->maximum() > 0);
    // With the bar at its bottom, each append keeps it there.
    QCOMPARE(bar->value(), bar->maximum());

    bar->setValue(3);  // the user reads older lines
    memo.append_line(QStringLiteral("50"));
    // Once the user has scrolled up, an append leaves the scroll position alone.
    QCOMPARE(bar->value(), 3);
}

void SmallWidgetsTest::status_bar_panels_by_index()
{
    // Four panel widths, so indexes 0 to 3 are valid; panel 3 reads empty until set, and index 4
    // throws.
    PanelStatusBar bar({100, 500, 100, 100});
    bar.set_panel_text(0, QStringLiteral("Loading... 50%"));
    bar.set_panel_text(1, QStringLiteral("main frame loaded : ''"));
    QCOMPARE(bar.panel_text(0), QStringLiteral("Loading... 50%"));
    QCOMPARE(bar.panel_text(1), QStringLiteral("main frame loaded : ''"));
    QVERIFY(bar.panel_text(3).isEmpty());
    QVERIFY_THROWS_EXCEPTION(HandlerError, bar.set_panel_text(4, QStringLiteral("x")));
}

void SmallWidgetsTest::text_buffer_memo_holds_the_text_exactly_until_shown()
{
    QWidget window;
    auto* memo = new TextBufferMemo(&window);
    memo->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString page = QStringLiteral("<body>\r\n<p>a\u00a0b</p>\u2029</body>");
    memo->set_text(QStringLiteral("older capture"));
    memo->set_text(page);
    // While hidden, only the latest text is kept, exactly as given, and the document stays empty.
    QCOMPARE(memo->text(), page);
    QVERIFY(memo->document()->isEmpty());  // nothing laid out while hidden

    memo->show();
    // On show, the CR LF and the U+2029 paragraph separator each end a block, giving three blocks;
    // the plain text reports the first break as a single newline.
    QCOMPARE(memo->document()->blockCount(), 3);
    QVERIFY(memo->toPlainText().startsWith(QStringLiteral("<body>\n<p>a")));
    memo->set_text(QStringLiteral("shown"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("shown"));
    // Once shown, set_text updates the buffered text and the document together.
    QCOMPARE(memo->text(), QStringLiteral("shown"));
}
