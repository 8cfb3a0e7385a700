#pragma once

// Pages that misbehave, for the practice run: the practice page (same page contract) with a
// script of their own added, served from loopback by a FixtureServer.

#include <QByteArray>
#include <QString>

namespace rx42::testing {

// Address queries of the practice page. The practice settings buy when the sell price beats the
// buy price by more than 50,00; their fake band is 20 to 30 orders.
inline const QString kWideSpread = QStringLiteral("sell=250,900.00&buy=250,000.00&orders_sell=140&orders_buy=212");
inline const QString kNarrowSpread = QStringLiteral("sell=96.00&buy=95.90&orders_sell=140&orders_buy=212");
inline const QString kEmptyBuyPrice = QStringLiteral("sell=96.00&buy=&orders_sell=140&orders_buy=212");
// The page's own console lines, a number every 20 ms.
inline const QString kNumberNoise = QStringLiteral("&noise=20&noise_text=5");

// A JavaScript dialog (alert, confirm or prompt) with the text "99.00" every 300 ms.
inline QString dialog_loop(const QString& kind)
{
    return QStringLiteral("setInterval(function () { %1('99.00'); }, 300);").arg(kind);
}
inline const QString kPrintLoop = QStringLiteral("setInterval(function () { window.print(); }, 2000);");
inline const QString kPopupLoop = QStringLiteral("setInterval(function () { window.open('about:blank'); }, 100);");
// Every text of digits, dots and commas (the prices) reads as 50 MB of digits.
inline const QString kHugeAnswer = QStringLiteral(
    "var huge = '9'.repeat(50 * 1024 * 1024);"
    "var text = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'innerText');"
    "Object.defineProperty(HTMLElement.prototype, 'innerText', {configurable: true, set: text.set,"
    "  get: function () { var t = text.get.call(this); return /^[0-9.,]+$/.test(t) ? huge : t; }});");

// Once loaded, the page sends its window to a real site.
inline const QString kGoElsewhere = QStringLiteral("setTimeout(function () { location.href = 'https://example.com/'; }, 1500);");

// Every click the page receives is reported to the server it came from as a request for
// /click/<record name>/<currency shown>, e.g. /click/buy-offer/ETH (FixtureServer::requests).
inline const QString kReportClicks = QStringLiteral(
    "document.addEventListener('click', function () {"
    "  var name = practiceClicks().slice(-1)[0];"
    "  fetch('/click/' + name + '/' + practiceState().currency, {cache: 'no-store'}).catch(function () {});"
    "});");
// Once the first offer's buy button is clicked, its price shows `price` until the purchase form
// is cancelled.
inline QString price_moves_when_bought(const QString& price)
{
    return QStringLiteral("var moved = false;"
                          "document.addEventListener('click', function () {"
                          "  var name = practiceClicks().slice(-1)[0];"
                          "  if (name === 'buy-offer') moved = true;"
                          "  if (name === 'cancel-purchase') moved = false;"
                          "  if (moved) document.querySelector('.offer-body .price').textContent = '%1';"
                          "});")
        .arg(price);
}

// The practice page with `script` run at its end.
inline QByteArray with_script(QByteArray practice_page, const QString& script)
{
    return practice_page.replace("</body>", "<script>" + script.toUtf8() + "</script></body>");
}

}  // namespace rx42::testing
