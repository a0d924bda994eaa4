// Drives Debian's chromium in headless mode over its DevTools protocol from
// inside a Qt program: starts the browser with a fresh profile, opens pages,
// evaluates JavaScript in them, sends real mouse clicks and takes screenshots.
// Every wait runs the Qt event loop, so a server in the same process keeps
// answering the browser meanwhile. Used by the remote control's browser test
// and its benchmark.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <map>

namespace halvyn::test {

class TChromium {
public:
  ~TChromium() { Stop(); }

  static QString Program() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
      const QString path = QStandardPaths::findExecutable(name);
      if (!path.isEmpty())
        return path;
    }
    return {};
  }

  // Starts the browser; false with Error set when it cannot.
  bool Start() {
    const QString program = Program();
    if (program.isEmpty()) {
      Error = "no chromium";
      return false;
    }
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start(program, {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update", "--disable-sync",
                             "--disable-extensions", "--mute-audio", "--window-size=412,915",
                             "--user-data-dir=" + FProfile.path(), "--remote-debugging-port=0", "about:blank"});
    if (!FProcess.waitForStarted(10000)) {
      Error = "chromium did not start";
      return false;
    }
    // The browser names its DevTools endpoint on its error output.
    QString endpoint;
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    const QRegularExpression pattern("DevTools listening on (ws://\\S+)");
    while (endpoint.isEmpty() && timer.elapsed() < 30000) {
      Pump(50);
      output += FProcess.readAllStandardError();
      const auto match = pattern.match(QString::fromUtf8(output));
      if (match.hasMatch())
        endpoint = match.captured(1);
    }
    if (endpoint.isEmpty()) {
      Error = "no DevTools endpoint: " + QString::fromUtf8(output.right(500));
      return false;
    }
    QObject::connect(&FSocket, &QWebSocket::textMessageReceived, [this](const QString& text) {
      const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
      if (message.contains("id"))
        FReplies[message["id"].toInt()] = message;
    });
    FSocket.open(QUrl(endpoint));
    timer.restart();
    while (FSocket.state() != QAbstractSocket::ConnectedState && timer.elapsed() < 10000)
      Pump(20);
    if (FSocket.state() != QAbstractSocket::ConnectedState) {
      Error = "cannot connect to DevTools";
      return false;
    }
    return true;
  }

  void Stop() {
    FSocket.close();
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.terminate();
      if (!FProcess.waitForFinished(5000))
        FProcess.kill();
      FProcess.waitForFinished(2000);
    }
    // The browser's helper processes may still write into the profile for a moment.
    for (int i = 0; i < 20 && !FProfile.remove(); ++i)
      Pump(100);
  }

  // Sends a DevTools command and waits for its answer (the "result" object);
  // an empty object on error or time-out, with Error set.
  QJsonObject Call(const QString& method, const QJsonObject& params = {}, const QString& session = {},
                   int timeoutMs = 15000) {
    const int id = ++FNextId;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (!session.isEmpty())
      message["sessionId"] = session;
    FSocket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    QElapsedTimer timer;
    timer.start();
    while (!FReplies.count(id) && timer.elapsed() < timeoutMs)
      Pump(5);
    if (!FReplies.count(id)) {
      Error = method + " timed out";
      return {};
    }
    const QJsonObject reply = FReplies[id];
    FReplies.erase(id);
    if (reply.contains("error")) {
      Error = method + ": " + QString::fromUtf8(QJsonDocument(reply["error"].toObject()).toJson());
      return {};
    }
    return reply["result"].toObject();
  }

  // Opens a page in a new tab; answers the session to address it with.
  QString Open(const QString& url) {
    const QString target = Call("Target.createTarget", {{"url", url}})["targetId"].toString();
    if (target.isEmpty())
      return {};
    const QString session = Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"].toString();
    Call("Runtime.enable", {}, session);
    FTargets[session] = target;
    return session;
  }

  // Closes the tab of that session.
  void Close(const QString& session) {
    if (FTargets.count(session))
      Call("Target.closeTarget", {{"targetId", FTargets[session]}});
    FTargets.erase(session);
  }

  // The value of a JavaScript expression (promises awaited).
  QJsonValue Eval(const QString& session, const QString& expression) {
    const QJsonObject result = Call("Runtime.evaluate",
                                    {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}},
                                    session);
    return result["result"].toObject()["value"];
  }

  // Waits until the expression is true; false after the time-out.
  bool WaitFor(const QString& session, const QString& expression, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
      if (Eval(session, "!!(" + expression + ")").toBool())
        return true;
      Pump(20);
    }
    return false;
  }

  // A real mouse click (press and release) at the middle of the element.
  bool Click(const QString& session, const QString& selector) {
    const QJsonObject box = Eval(session, "(() => { const e = document.querySelector('" + selector +
                                              "'); if (!e) return null; e.scrollIntoView({block: 'center'});"
                                              " const r = e.getBoundingClientRect();"
                                              " return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()")
                                .toObject();
    if (box.isEmpty())
      return false;
    for (const char* type : {"mousePressed", "mouseReleased"})
      Call("Input.dispatchMouseEvent",
           {{"type", type}, {"x", box["x"]}, {"y", box["y"]}, {"button", "left"}, {"clickCount", 1}}, session);
    return true;
  }

  // Types text into the focused element as key input.
  void Type(const QString& session, const QString& text) { Call("Input.insertText", {{"text", text}}, session); }

  bool Screenshot(const QString& session, const QString& file) {
    const QByteArray png = QByteArray::fromBase64(Call("Page.captureScreenshot", {{"format", "png"}}, session)["data"].toString().toLatin1());
    QFile out(file);
    return !png.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(png) == png.size();
  }

  static void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }

  QString Error;

private:
  QProcess FProcess;
  QTemporaryDir FProfile;
  QWebSocket FSocket;
  int FNextId = 0;
  std::map<int, QJsonObject> FReplies;
  std::map<QString, QString> FTargets; // tab by session
};

} // namespace halvyn::test
