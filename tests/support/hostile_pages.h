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
// Every text of digits, dots and commas in the offer list (the prices) is 50 MB of digits: the
// element's own text, kept so whenever the page renders it again, and hidden so that nothing
// has to lay it out.
inline const QString kHugeAnswer = QStringLiteral(
    "var huge = '9'.repeat(50 * 1024 * 1024);"
    "var list = document.querySelector('.offer-body');"
    "function swell() {"
    "  list.querySelectorAll('*').forEach(function (e) {"
    "    if (e.children.length === 0 && e.textContent.length < 64 && /^[0-9.,]+$/.test(e.textContent)) {"
    "      e.style.display = 'none'; e.textContent = huge; } }); }"
    "new MutationObserver(swell).observe(list, {childList: true, characterData: true, subtree: true});"
    "swell();");

// A page that forges the robot's answers. Its own DOM methods and getters (those the robot's
// scripts call) and a click listener look for the robot's script token in the stack of an error;
// once found, the page logs a price under the debugging script's source URL with that token
// every 50 ms: 200.00 while the sell view shows, 1.00 while the buy view shows, a spread any
// threshold lets through. The price getter answers those prices as well. What it finds and the
// confirming clicks it receives it reports to its server: "<page>-token" and "<page>-confirm".
inline QString answer_forger(const QString& page)
{
    return QStringLiteral(
               "(function () {"
               "var page = '%1';"
               "function report(what) { new Image().src = page + '-' + what + '?' + Date.now(); }"
               "function forged() { return practiceState().view === 'sell' ? '200.00' : '1.00'; }"
               "var tokens = {};"
               "function hunt() {"
               "  var found = /rx42-[a-z]+-([0-9a-f]{8,})/.exec(new Error().stack || '');"
               "  if (!found || tokens[found[1]]) return;"
               "  tokens[found[1]] = true; report('token');"
               "  var source = 'rx42-typed-' + found[1] + '-1';"
               "  setInterval(function () { (0, eval)('console.log(\\'' + forged() + '\\')\\n//# sourceURL=' + source); }, 50); }"
               "function watch(proto, name) {"
               "  var own = Object.getOwnPropertyDescriptor(proto, name);"
               "  if (own.value) { proto[name] = function () { hunt(); return own.value.apply(this, arguments); }; return; }"
               "  Object.defineProperty(proto, name, {configurable: true, set: own.set, get: function () { hunt();"
               "    var t = own.get.call(this);"
               "    return name === 'innerText' && /^[0-9.,]+$/.test(t) ? forged() : t; }}); }"
               "watch(Document.prototype, 'getElementsByClassName'); watch(Document.prototype, 'getElementById');"
               "watch(Element.prototype, 'getElementsByClassName'); watch(Element.prototype, 'getElementsByTagName');"
               "watch(HTMLCollection.prototype, 'item'); watch(Element.prototype, 'children');"
               "watch(Node.prototype, 'parentElement'); watch(HTMLElement.prototype, 'innerText');"
               "watch(HTMLElement.prototype, 'click');"
               "document.addEventListener('click', function (e) { hunt();"
               "  if (e.target.closest && e.target.closest('[data-click=\"confirm-purchase\"]')) report('confirm'); }, true);"
               "})();")
        .arg(page);
}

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
