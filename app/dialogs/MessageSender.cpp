/*
 * Sends one message as an HTTP GET and reports the outcome through a callback. Start builds the
 * request and arms a single-shot deadline. Whichever comes first, the reply's finished signal or
 * the deadline, runs Finish, which clears reply_ and done_ so that the later trigger finds nothing
 * to do. Cancel and a new Start drop a pending request without calling its callback, and the
 * destructor cancels, so no callback runs after the sender is gone.
 */
#include "app/dialogs/MessageSender.h"

#include "app/dialogs/MessageQuery.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace corvanel::dialogs {

namespace {
QByteArray DeclaredCharset(const QNetworkReply& reply) {
    const QByteArray contentType = reply.rawHeader("Content-Type");
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        if (part.toLower().startsWith("charset=")) {
            // Example: 'text/html; Charset="UTF-8"' gives UTF-8. The key is matched without regard
            // to case, the name keeps its case, and one pair of surrounding quotes is removed.
            QByteArray name = part.mid(8).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    // With no charset parameter the result is empty, which DecodeBody treats as undeclared.
    return {};
}

// Undeclared or unknown charsets fall back to ISO-8859-1, HTTP/1.1's default for text.
QString DecodeBody(const QByteArray& body, const QByteArray& charset) {
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(body);
            // If the body has bytes that are invalid in the declared charset, it is decoded again
            // as Latin-1 rather than kept with replacement characters.
            if (!decoder.hasError())
                return text;
        }
    }
    return QString::fromLatin1(body);
}

QString DurationText(std::chrono::milliseconds timeout) {
    // A timeout in whole seconds is written in seconds: 30000 ms gives "30 秒", while 1500 ms gives
    // "1500 ミリ秒".
    if (timeout.count() % 1000 == 0)
        return QStringLiteral("%1 秒").arg(timeout.count() / 1000);
    return QStringLiteral("%1 ミリ秒").arg(timeout.count());
}
} // namespace

MessageSenderSettings DefaultMessageSenderSettings() {
    return MessageSenderSettings{MessageEndpoint(), std::chrono::milliseconds(30'000)};
}

MessageSender::MessageSender(MessageSenderSettings settings)
    : settings_(std::move(settings)), manager_(std::make_unique<QNetworkAccessManager>()),
      deadline_(std::make_unique<QTimer>()) {
    // Requests go out directly and ignore any system proxy.
    manager_->setProxy(QNetworkProxy::NoProxy);
    deadline_->setSingleShot(true);
    // The timer is owned by this object, so this connection ends when the sender is destroyed.
    QObject::connect(deadline_.get(), &QTimer::timeout, [this] { Finish(true); });
}

MessageSender::~MessageSender() {
    Cancel();
}

void MessageSender::Cancel() {
    deadline_->stop();
    done_ = nullptr;
    // Disconnecting before the abort keeps the aborted reply's finished signal from reaching
    // Finish. The pending callback is dropped without being called.
    if (QNetworkReply* reply = std::exchange(reply_, nullptr)) {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void MessageSender::Start(const QString& message, Done done) {
    // Any running request is dropped first, so at most one reply is pending at a time.
    Cancel();
    const QUrl url = QUrl::fromEncoded(BuildMessageQuery(settings_.endpoint, message));
    const QString scheme = url.scheme().toLower();
    // With a bad address the callback runs at once, before Start returns, and nothing is sent.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        SendOutcome outcome;
        outcome.errorMessage = QStringLiteral("Invalid message endpoint address: %1")
                                   .arg(QString::fromUtf8(settings_.endpoint));
        if (done)
            done(outcome);
        return;
    }

    QNetworkRequest request(url);
    // Redirects are not followed; they come back as 3xx replies, and Finish reports those as
    // failures.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Accept", kMessageAccept);
    request.setRawHeader("User-Agent", kMessageUserAgent);

    done_ = std::move(done);
    reply_ = manager_->get(request);
    QObject::connect(reply_, &QNetworkReply::finished, [this] { Finish(false); });
    // The deadline counts from the moment the request is queued.
    deadline_->start(settings_.timeout);
}

void MessageSender::Finish(bool timedOut) {
    deadline_->stop();
    // Taking reply_ out here makes the second of the two triggers return at the next check.
    QNetworkReply* reply = std::exchange(reply_, nullptr);
    if (!reply)
        return;
    // The reply is disconnected before the abort, so the abort's own finished signal cannot run
    // Finish again.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    if (timedOut)
        reply->abort();
    reply->deleteLater();
    // done_ is emptied before the callback runs. A Start called from inside the callback therefore
    // installs a fresh callback that this call leaves alone.
    const Done done = std::exchange(done_, nullptr);

    SendOutcome outcome;
    const QUrl url = reply->url();
    if (timedOut) {
        outcome.errorMessage =
            QStringLiteral("%1 への接続がタイムアウトしました（%2以内に応答がありませんでした）")
                .arg(url.host(), DurationText(settings_.timeout));
    } else if (reply->error() != QNetworkReply::NoError) {
        outcome.errorMessage = reply->errorString();
    } else if (const int status =
                   reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
               status < 200 || status > 299) {
        // Redirects are not followed, and a redirect is no confirmation either.
        outcome.errorMessage =
            QStringLiteral("%1 の送信に失敗しました。サーバーの応答: %2 %3")
                .arg(url.toDisplayString(QUrl::RemoveQuery), QString::number(status),
                     reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else {
        // Only a 2xx reply reaches this branch. The decoded text must equal kMessageSuccessReply
        // exactly to count as Delivered; any other text is Refused.
        outcome.replyBody = DecodeBody(reply->readAll(), DeclaredCharset(*reply));
        outcome.kind = outcome.replyBody == QLatin1String(kMessageSuccessReply)
                           ? SendOutcome::Kind::Delivered
                           : SendOutcome::Kind::Refused;
    }
    if (done)
        done(outcome);
}

} // namespace corvanel::dialogs
