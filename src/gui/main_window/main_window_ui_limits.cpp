// The options tab's group "Ограничения": the safety limits around the purchase chain.

#include "gui/main_window/main_window_ui.h"

#include "gui/main_window/main_window_ui_builders.h"
#include "gui/widgets/spin_edit.h"
#include "core/settings/limits_section.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace rx42 {

// Builds grp_limits and its controls but does not place the group: setup_options_tab calls this
// before it adds grp_limits to its left column, so that order must be kept.
void MainWindowUi::setup_limits_group()
{
    using namespace ui;

    grp_limits = group_box(options_page, "grp_limits", QStringLiteral("Ограничения"));
    // The three numbers are value, minimum and maximum, as in the timer table of the options tab:
    // both purchase limits start at 0 and run to 100000.
    se_max_session = spin_edit(grp_limits, "se_max_session", 0, 0, 100000,
                               QStringLiteral("Сколько покупок робот может сделать с запуска программы; 0 - без предела"));
    se_max_hour = spin_edit(grp_limits, "se_max_hour", 0, 0, 100000,
                            QStringLiteral("Сколько покупок робот может сделать за любые 60 минут; 0 - без предела"));
    // Starts at kDefaultWatchdogMinutes; the range runs from 0 (off, per its hint) to 1440, one
    // day in minutes.
    se_watchdog = spin_edit(grp_limits, "se_watchdog", kDefaultWatchdogMinutes, 0, 1440,
                            QStringLiteral("Если столько минут подряд нет ни одной проверки цен, робот пишет об этом в "
                                           "протокол и присылает уведомление; 0 - не следить"));
    chbx_dry_run = check_box(grp_limits, "chbx_dry_run", QStringLiteral("пробный прогон: без подтверждения покупки"));
    chbx_dry_run->setToolTip(
        QStringLiteral("Цепочка покупки ничего не нажимает на странице: робот выдерживает её задержки, пишет в протокол, "
                       "что купил бы, и продолжает цикл"));
    chbx_recheck_price = check_box(grp_limits, "chbx_recheck_price", QStringLiteral("сверять цену перед подтверждением"));
    chbx_recheck_price->setToolTip(
        QStringLiteral("Перед нажатием кнопки подтверждения цена предложения читается снова; если она не та, "
                       "на которой решили купить, покупка отменяется"));
    // Only the recheck box starts ticked; the dry run starts off.
    chbx_recheck_price->setChecked(true);

    auto* grid = new QGridLayout(grp_limits);
    grid->setVerticalSpacing(3);
    grid->addWidget(caption_label(grp_limits, "lbl_se_max_session", QStringLiteral("Покупок за сессию, не больше"),
                                  se_max_session), 0, 0);
    grid->addWidget(se_max_session, 0, 1);
    grid->addWidget(caption_label(grp_limits, "lbl_se_max_hour", QStringLiteral("Покупок за час, не больше"), se_max_hour),
                    1, 0);
    grid->addWidget(se_max_hour, 1, 1);

    // Pointers to the members let one loop fill all five fields; prices and codes must list the
    // currencies in the same order, index by index.
    QLineEdit** prices[] = {&e_max_price_ETH, &e_max_price_BNB, &e_max_price_BUSD, &e_max_price_BTC, &e_max_price_USDT};
    const char* codes[] = {"ETH", "BNB", "BUSD", "BTC", "USDT"};
    auto* caps = new QGridLayout;
    caps->setHorizontalSpacing(4);
    for (int i = 0; i < 5; ++i) {
        // For i = 2 this gives "e_max_price_BUSD", and below "lbl_e_max_price_BUSD" for its
        // caption.
        const QByteArray name = QByteArray("e_max_price_") + codes[i];
        *prices[i] = edit_box(grp_limits, name.constData(),
                              QStringLiteral("Самая высокая цена покупки %1, как число (96.50); пусто - без предела")
                                  .arg(QLatin1String(codes[i])));
        (*prices[i])->setFixedWidth(90);
        const QByteArray label_name = QByteArray("lbl_") + name;
        // Three currencies to a row, each taking a caption column and an edit column: BUSD (i = 2)
        // goes to row 0, columns 4 and 5; BTC (i = 3) wraps to row 1, columns 0 and 1.
        caps->addWidget(caption_label(grp_limits, label_name.constData(), QLatin1String(codes[i]), *prices[i]), i / 3,
                        (i % 3) * 2);
        caps->addWidget(*prices[i], i / 3, (i % 3) * 2 + 1);
    }
    // Column 6, past the last pair, takes the spare width so the pairs stay packed to the left.
    caps->setColumnStretch(6, 1);
    // One shared caption spans two columns and is tied to the ETH edit, the first of the five.
    grid->addWidget(caption_label(grp_limits, "lbl_e_max_price", QStringLiteral("Цена покупки не выше"),
                                  e_max_price_ETH), 2, 0, 1, 2);
    grid->addLayout(caps, 3, 0, 1, 3);
    grid->addWidget(chbx_dry_run, 4, 0, 1, 3);
    grid->addWidget(chbx_recheck_price, 5, 0, 1, 3);
    grid->addWidget(caption_label(grp_limits, "lbl_se_watchdog", QStringLiteral("Тревога без проверки цен, мин"),
                                  se_watchdog), 6, 0);
    grid->addWidget(se_watchdog, 6, 1);
    // The stretching third column keeps captions and spin edits at their natural widths on the
    // left.
    grid->setColumnStretch(2, 1);
}

}  // namespace rx42
