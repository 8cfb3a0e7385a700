/*
 * Gives the replay tab the window's dialogs and a function that reads the window's current
 * settings into ReplayDefaults. The function reads the controls at the moment it is called, not
 * when it is bound.
 */
#include "gui/replay/replay_tab_binding.h"

#include "core/settings/file_locations.h"
#include "gui/widgets/check_list_box.h"
#include "gui/widgets/spin_edit.h"
#include "gui/main_window/main_window.h"
#include "gui/replay/replay_tab.h"

#include <QLineEdit>

namespace rx42 {

void bind_replay_tab(MainWindow& form)
{
    MainWindowUi& ui = form.ui;
    // The lambda holds form.ui by reference, so it is valid only while the window lives.
    ui.replay_tab->bind(form.dialogs(), [&ui]() {
        ReplayDefaults d;
        d.journal = file_locations().journal_path();
        // Every row goes into currencies, and only ticked rows also go into chosen_currencies:
        // with three rows and the second ticked, currencies gets three names and chosen_currencies
        // one.
        for (int i = 0; i < ui.currency_ticks->count(); ++i) {
            d.currencies << ui.currency_ticks->item(i)->text();
            if (ui.currency_ticks->checked(i))
                d.chosen_currencies << ui.currency_ticks->item(i)->text();
        }
        d.threshold = ui.e_threshold->text().trimmed();
        d.fake_low = ui.se_fake_low->value();
        d.fake_high = ui.se_fake_high->value();
        d.max_per_hour = ui.se_max_hour->value();
        d.max_per_session = ui.se_max_session->value();
        // The five price caps come from fixed edits keyed by their currency code; their texts are
        // taken as typed, untrimmed, unlike the threshold.
        const std::pair<const char*, QLineEdit*> caps[] = {{"ETH", ui.e_max_price_ETH},
                                                           {"BNB", ui.e_max_price_BNB},
                                                           {"BUSD", ui.e_max_price_BUSD},
                                                           {"BTC", ui.e_max_price_BTC},
                                                           {"USDT", ui.e_max_price_USDT}};
        for (const auto& [code, edit] : caps)
            d.max_price.insert(QString::fromLatin1(code), edit->text());
        return d;
    });
}

}  // namespace rx42
