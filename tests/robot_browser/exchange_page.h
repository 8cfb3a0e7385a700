#pragma once

// A stand-in for the exchange's offer page that is not the practice page: Russian texts, other
// markup around the elements the robot's scripts reach, decoys that name the other view, and the
// view taken from the address's path as the exchange does ("/trade/buy/..." opens on the buy view,
// "/trade/sell/..." on the sell view; the switch turns the page to the other view and rewrites the
// path in place, without a load, as a one-page application does). Served by a FixtureServer under
// any path; its address query sets:
//   sell_<CODE>, buy_<CODE>   the first offer's price on each view (codes ETH, BTC, USDT)
//   start=buy|sell            the view for a path that names neither (default buy)
//   marks=button|switch|none  how the page marks its view: the first offer's button says
//                             "Купить <CODE>" / "Продать <CODE>" (button); the buttons are icons
//                             without text and the switch's tab carries aria-selected (switch);
//                             icons and a switch without marks (none)
// Reading from a test: practiceClicks() (click names, "confirm-purchase:buy" with the view the
// confirming click landed on), practiceState() ({view, currency, path, purchases:[{currency, view,
// price}]}).

#include <QByteArray>

namespace rx42::testing {

inline QByteArray exchange_page_html()
{
    return QByteArrayLiteral(R"html(<!DOCTYPE html>
<html lang="ru"><head><meta charset="utf-8"><title>P2P: купить и продать криптовалюту</title>
<style>body{font:14px sans-serif;margin:0} .hdr{background:#222;color:#eee;padding:8px}
.css-yxrkwa{display:inline-flex;gap:4px;cursor:pointer} .css-yxrkwa [data-tab]{padding:4px 12px}
.css-yxrkwa [aria-selected=true]{background:#0b8;color:#fff} .icon{display:inline-block;width:16px;height:16px;background:#0b8}
</style></head>
<body>
<div class="hdr"><nav><a class="active" href="#">Купить криптовалюту</a> <a href="#">Продать</a></nav>
  <button type="button" class="promo">Продать USDT быстро</button></div>
<div class="main-content">
  <div class="crumbs">P2P / Экспресс</div>
  <div class="bar">
    <div class="css-yxrkwa" data-click="view-switch"><div data-tab="buy">Купить</div><div data-tab="sell">Продать</div></div>
    <span class="tooltip on">Переключите, чтобы продать</span>
  </div>
  <div class="css-1od8csl"></div>
  <div class="filters">Сумма · RUB · Все способы оплаты</div>
  <div class="offers">
    <div class="table">
      <div class="head">Продавец · Цена · Лимит · Оплата · Сделка</div>
      <div class="body"></div>
    </div>
  </div>
  <div class="form" hidden>
    <div>Я плачу <input class="pay"> RUB <button type="button" id="C2Cofferlistbuy_btn_allamount" data-click="all-amount">Все</button></div>
    <div><button type="button" id="C2CofferBuy__btn_cancel" data-click="cancel-purchase">Отмена</button><button type="button" class="confirm" data-click="confirm-purchase"></button></div>
  </div>
</div>
<script>
(function () {
  "use strict";
  var query = new URLSearchParams(location.search);
  var CODES = ["ETH", "BTC", "USDT"];
  var marks = query.get("marks") || "button";
  function view_of_path(path) {
    if (path.indexOf("/buy/") >= 0) return "buy";
    if (path.indexOf("/sell/") >= 0) return "sell";
    return null;
  }
  var state = { view: view_of_path(location.pathname) || (query.get("start") === "sell" ? "sell" : "buy"),
                currency: "ETH", form: false, clicks: [], purchases: [] };
  function price(view, code) { return query.get(view + "_" + code) || (view === "sell" ? "100.00" : "99.00"); }

  var tabs = document.querySelector(".css-1od8csl");
  CODES.forEach(function (code) {
    var t = document.createElement("div");
    t.setAttribute("data-click", "currency"); t.setAttribute("data-code", code); t.textContent = code;
    tabs.appendChild(t);
  });
  // Offer rows: entry > [advertiser > who > (name, stats > orders)], [price > wrap > line > price],
  // [limits], [payment], [trade > wrap > button].
  var body = document.querySelector(".body");
  var rows = [];
  for (var n = 0; n < 3; n++) {
    var row = document.createElement("div"); row.className = "row";
    row.innerHTML = '<div class="entry"><div class="adv"><div class="who"><div class="name">Продавец ' + (n + 1) +
      '</div><div class="stats"><span class="orders"></span><span> · 98%</span></div></div></div>' +
      '<div class="cell-price"><div><div><span class="price"></span><span> RUB</span></div></div></div>' +
      '<div class="limits">10 000 - 500 000 RUB</div><div class="pay">Тинькофф</div>' +
      '<div class="trade"><div><button type="button" data-click="buy-offer" data-offer="' + n + '"></button></div></div></div>';
    body.appendChild(row);
    rows.push(row);
  }
  function render() {
    var buy = state.view === "buy";
    document.querySelectorAll(".css-yxrkwa [data-tab]").forEach(function (t) {
      if (marks === "switch") t.setAttribute("aria-selected", String(t.getAttribute("data-tab") === state.view));
      else t.removeAttribute("aria-selected");
    });
    rows.forEach(function (row, n) {
      row.querySelector(".orders").textContent = (45 + n * 7) + " сделок";
      var p = price(state.view, state.currency);
      row.querySelector(".price").textContent = n === 0 ? p : p + "1";
      var button = row.querySelector("button");
      if (marks === "button") button.textContent = (buy ? "Купить " : "Продать ") + state.currency;
      else button.innerHTML = '<span class="icon"></span>';
    });
    document.querySelector(".form .confirm").textContent = buy ? "Купить" : "Продать";
    document.querySelector(".form").hidden = !state.form;
  }
  document.addEventListener("click", function (event) {
    var source = event.target.closest("[data-click]");
    var what = source ? source.getAttribute("data-click") : "other";
    var name = what;
    if (what === "view-switch") {
      state.view = state.view === "buy" ? "sell" : "buy";
      state.form = false;
      var other = state.view === "buy" ? "/sell/" : "/buy/";
      if (location.pathname.indexOf(other) >= 0)
        history.replaceState(null, "", location.pathname.replace(other, "/" + state.view + "/") + location.search);
      name = "view-switch:" + state.view;
    } else if (what === "currency") {
      state.currency = source.getAttribute("data-code"); state.form = false; name = "currency:" + state.currency;
    } else if (what === "buy-offer") {
      state.form = true; name = "buy-offer:" + state.view;
    } else if (what === "all-amount") {
      if (state.form) document.querySelector(".form .pay").value = "10000";
    } else if (what === "cancel-purchase") {
      state.form = false;
    } else if (what === "confirm-purchase") {
      if (state.form && document.querySelector(".form .pay").value)
        state.purchases.push({ currency: state.currency, view: state.view, price: price(state.view, state.currency) });
      state.form = false;
      name = "confirm-purchase:" + state.view;
    }
    state.clicks.push(name);
    render();
  });
  window.practiceClicks = function () { return state.clicks.slice(); };
  window.practiceState = function () {
    return { view: state.view, currency: state.currency, path: location.pathname, purchases: state.purchases.slice() };
  };
  render();
})();
</script>
</body></html>
)html");
}

}  // namespace rx42::testing
