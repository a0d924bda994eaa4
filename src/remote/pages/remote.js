// The remote control's pages: logging in, following the state over the
// WebSocket /api/events, and (on the Fernbedienung) sending commands.
"use strict";

const page = document.body.dataset.page;
const $ = (id) => document.getElementById(id);
let socket = null;
let lastState = null;

async function api(path, body) {
  const options = body === undefined
    ? { credentials: "same-origin" }
    : { method: "POST", credentials: "same-origin", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) };
  const response = await fetch(path, options);
  let data = {};
  try { data = await response.json(); } catch (e) { /* an empty answer */ }
  return { status: response.status, data, retryAfter: response.headers.get("Retry-After") };
}

function showLogin(message) {
  $("login").classList.remove("hidden");
  if ($("app")) $("app").classList.add("hidden");
  $("loginError").textContent = message || "";
  $("password").focus();
}

async function login(event) {
  event.preventDefault();
  const answer = await api("/api/login", { password: $("password").value });
  $("password").value = "";
  if (answer.status === 200) {
    $("login").classList.add("hidden");
    start();
  } else if (answer.status === 429) {
    showLogin("Zu viele Versuche. Bitte " + (answer.retryAfter || "einige") + " Sekunden warten.");
  } else if (answer.status === 401) {
    showLogin("Falsches Passwort.");
  } else {
    showLogin(answer.data.error || "Anmeldung nicht möglich.");
  }
}

function setStatus(online) {
  const status = $("status");
  if (!status) return;
  status.textContent = online ? (page === "remote" ? "verbunden" : "") : "keine Verbindung …";
  status.classList.toggle("offline", !online);
}

async function start() {
  const answer = await api("/api/state");
  if (answer.status === 401) { showLogin(); return; }
  if (answer.status !== 200) { setStatus(false); setTimeout(start, 2000); return; }
  if ($("app")) $("app").classList.remove("hidden");
  render(answer.data);
  connect();
}

function connect() {
  if (socket) socket.close();
  socket = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/api/events");
  socket.onopen = () => setStatus(true);
  socket.onmessage = (message) => {
    try { render(JSON.parse(message.data)); } catch (e) { /* ignore a broken message */ }
  };
  socket.onclose = () => {
    socket = null;
    setStatus(false);
    // The session may have ended: start() asks again and shows the login if so.
    setTimeout(start, 1500);
  };
}

async function send(command) {
  const answer = await api("/api/command", command);
  const message = $("message");
  if (answer.status === 200) {
    if (message) message.textContent = "";
    render(answer.data);
  } else if (answer.status === 401) {
    showLogin("Bitte neu anmelden.");
  } else if (message) {
    message.textContent = answer.data.error || ("Fehler " + answer.status);
  }
}

function listItem(label, text, live, onTap) {
  const li = document.createElement("li");
  if (label) {
    const small = document.createElement("small");
    small.textContent = label;
    li.appendChild(small);
  }
  const lines = document.createElement("div");
  lines.className = "lines";
  lines.textContent = text;
  li.appendChild(lines);
  if (live) li.classList.add("live");
  li.addEventListener("click", onTap);
  return li;
}

const kinds = { song: "Lied", media: "Medium", bible: "Bibeltext", other: "" };

function renderRemote(state) {
  const live = state.live;
  $("title").textContent = live.title || "Nichts live";
  $("current").textContent = live.text || "";
  const steps = $("steps");
  steps.replaceChildren(...live.steps.map((step, i) =>
    listItem(step.label, step.text.split("\n").slice(0, 2).join("\n"), i === live.step,
      () => send({ command: "goto", step: i }))));
  const service = $("service");
  service.replaceChildren(...state.service.map((entry, i) =>
    listItem(kinds[entry.kind] || "", entry.name, i === live.entry, () => send({ command: "goto", entry: i }))));
  for (const button of document.querySelectorAll("[data-mode]"))
    button.classList.toggle("on", button.dataset.mode === state.screenMode);
  for (const button of document.querySelectorAll("[data-language]"))
    button.classList.toggle("on", button.dataset.language === live.language);
  const live_ = steps.querySelector("li.live");
  if (live_ && live_.scrollIntoViewIfNeeded) live_.scrollIntoViewIfNeeded();
}

function renderStage(state) {
  $("title").textContent = state.live.title || "";
  $("current").textContent = state.screenMode === "black" ? "" : state.live.text || "";
  $("next").textContent = state.live.next || "";
}

let overlayTimer = null;
function renderOverlay(state) {
  const third = $("third");
  const text = state.screenMode === "normal" ? state.live.text || "" : "";
  if (third.dataset.text === text) return;
  third.dataset.text = text;
  // Fade out, change the text, fade in.
  third.classList.remove("shown");
  clearTimeout(overlayTimer);
  overlayTimer = setTimeout(() => {
    third.textContent = text;
    if (text) third.classList.add("shown");
  }, 300);
}

function render(state) {
  lastState = state;
  // How many states the page has shown and when the last arrived (for tests and measurements).
  document.body.dataset.revision = String((Number(document.body.dataset.revision) || 0) + 1);
  document.body.dataset.renderedAt = String(performance.timeOrigin + performance.now());
  if (page === "remote") renderRemote(state);
  else if (page === "stage") renderStage(state);
  else renderOverlay(state);
}

function tick() {
  const clock = $("clock");
  if (clock) clock.textContent = new Date().toLocaleTimeString("de-DE", { hour: "2-digit", minute: "2-digit" });
}

$("login").addEventListener("submit", login);
if (page === "remote") {
  for (const button of document.querySelectorAll("[data-command]"))
    button.addEventListener("click", () => send({ command: button.dataset.command }));
  for (const button of document.querySelectorAll("[data-mode]"))
    button.addEventListener("click", () => send({ command: "screenMode", mode: button.dataset.mode }));
  for (const button of document.querySelectorAll("[data-language]"))
    button.addEventListener("click", () => send({ command: "language", language: button.dataset.language }));
  $("logout").addEventListener("click", async (event) => {
    event.preventDefault();
    await api("/api/logout", {});
    if (socket) { socket.onclose = null; socket.close(); }
    showLogin();
  });
}
if (page === "stage") { tick(); setInterval(tick, 1000); }
start();
