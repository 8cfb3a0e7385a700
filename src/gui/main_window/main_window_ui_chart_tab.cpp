// The chart tab "График": prices, spread and threshold of a currency over the session, and the
// rejected offers beside them.

#include "gui/main_window/main_window_ui.h"

#include "core/automation/session_record.h"
#include "gui/main_window/main_window_ui_builders.h"
#include "gui/trader/spread_chart.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rx42 {

// Builds the chart tab on chart_page: a top row with the run picker, the currency picker and the
// save button, and below it the chart stretched beside a fixed-width table of rejected offers. The
// two combo boxes start empty; only their names, hints and sizing are set here.
void MainWindowUi::setup_chart_tab()
{
    using namespace ui;

    cbb_chart_run = new QComboBox(chart_page);
    cbb_chart_run->setObjectName(QStringLiteral("cbb_chart_run"));
    cbb_chart_run->setToolTip(QStringLiteral("Запуск, цены которого показывает график: этот или один из прежних "
                                             "(из журнала сделок)"));
    // AdjustToContents lets the run picker widen to its longest entry, while the currency picker
    // below only keeps room for at least 6 characters.
    cbb_chart_run->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbb_chart_currency = new QComboBox(chart_page);
    cbb_chart_currency->setObjectName(QStringLiteral("cbb_chart_currency"));
    cbb_chart_currency->setToolTip(QStringLiteral("Валюта графика"));
    cbb_chart_currency->setMinimumContentsLength(6);
    btn_save_chart = bit_button(chart_page, "btn_save_chart", QStringLiteral("Сохранить график (PNG)"),
                                QStringLiteral("Сохранить график в файл PNG"), QStyle::SP_DialogSaveButton);

    spread_chart = new SpreadChart(chart_page);
    // The objectName is "ChartView1", not the member's name.
    spread_chart->setObjectName(QStringLiteral("ChartView1"));

    // The table starts with zero rows and one column per RejectReason value, so its header loop
    // below must cover exactly kRejectReasonCount reasons.
    tbl_rejected = new QTableWidget(0, kRejectReasonCount, chart_page);
    tbl_rejected->setObjectName(QStringLiteral("tbl_rejected"));
    tbl_rejected->setToolTip(QStringLiteral("Фейк-диапазон: предложения с числом сделок в диапазоне фейк-контроля; "
                                            "цена изменилась: покупки, отмененные перед подтверждением; "
                                            "не вид покупки: покупки, отмененные, когда страница была не на виде покупки; "
                                            "остальное: проверки цен без покупки (разная запись цен: у цен разное "
                                            "число знаков после разделителя)"));
    // Each reason on two lines: broken after its hyphen or at its first space.
    QStringList headers;
    for (int reason = 0; reason < kRejectReasonCount; ++reason) {
        QString text = reject_reason_text(RejectReason(reason));
        // A hyphen wins over a space: "Фейк-диапазон" has its hyphen at index 4, so a newline goes
        // in at 5, giving "Фейк-" over "диапазон" with the hyphen kept; "цена изменилась" has
        // none, so its first space becomes the newline. A text with neither stays on one line.
        const qsizetype hyphen = text.indexOf(u'-');
        if (hyphen >= 0)
            text.insert(hyphen + 1, u'\n');
        else if (const qsizetype space = text.indexOf(u' '); space >= 0)
            text[space] = u'\n';
        headers << text;
    }
    tbl_rejected->setHorizontalHeaderLabels(headers);
    tbl_rejected->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_rejected->setSelectionMode(QAbstractItemView::NoSelection);
    tbl_rejected->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The width is fixed at 75 px per reason column whatever the headers need; with four reasons
    // that is 300 px.
    tbl_rejected->setFixedWidth(75 * kRejectReasonCount);

    auto* top = new QHBoxLayout;
    top->addWidget(caption_label(chart_page, "lbl_cbb_chart_run", QStringLiteral("Запуск"), cbb_chart_run));
    top->addWidget(cbb_chart_run);
    top->addWidget(caption_label(chart_page, "lbl_cbb_chart_currency", QStringLiteral("Валюта"), cbb_chart_currency));
    top->addWidget(cbb_chart_currency);
    top->addStretch(1);
    top->addWidget(btn_save_chart);
    auto* side = new QVBoxLayout;
    side->addWidget(caption_label(chart_page, "lbl_tbl_rejected", QStringLiteral("Отклонено"), tbl_rejected));
    // Stretch 1 gives the table all the height left under its caption.
    side->addWidget(tbl_rejected, 1);
    auto* body = new QHBoxLayout;
    // The chart takes stretch 1, so it gets all the width the fixed-width table leaves.
    body->addWidget(spread_chart, 1);
    body->addLayout(side);
    auto* tab = new QVBoxLayout(chart_page);
    tab->addLayout(top);
    // The body takes the remaining height; the top row keeps its natural height.
    tab->addLayout(body, 1);
}

}  // namespace rx42
