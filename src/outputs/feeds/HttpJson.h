#pragma once
// The HTTP requests of the outside live feeds, the weather query, the fatigue service, the GameOn
// clip downloads and the version check: one blocking request per call on the caller's thread,
// no state kept between calls. None of them raises or logs: a failure leaves one descriptive
// text in aErrorMessage (cleared first, empty after success) and an empty result.
//
// - The request body is the caller's JSON text with its line breaks removed (the lines joined as
//   they stand), sent as UTF-8.
// - A reply text is decoded with the character set its content type declares, else as UTF-8.
// - A reply with any HTTP status counts as delivered for the POST, PUT and file functions (its
//   body is returned or saved); SendJSONGet also fails on an error status (400 and above).
// - Certificates and host names of https addresses are always verified.
//
//   QString error;
//   const QString reply = SendJSONPost(url, json, error);
//   if (!error.isEmpty()) log(error);

#include <QString>

#include <atomic>

namespace yuf {

// What a caller may add to one request, and what it learns besides the reply text.
struct TyufHttpCall {
    // PEM file of the authorities to trust in place of the system's; empty: the system's.
    QString CAFile;
    // When it turns true the request ends soon as a failure (a feed being stopped).
    const std::atomic<bool>* Cancel = nullptr;
    // Out: the reply's HTTP status; 0 when no reply arrived.
    long Status = 0;
};

// POST (connect time-out 2500 ms, reply within 10000 ms); "Content-Type" is aContentType or
// "application/json". User name and password go as Basic authentication only when both are set.
// On failure: "Error on Post: " + the first 25 characters of the JSON and "..." (with
// anAddJSONtoErrorMessage: the whole JSON and CR LF) + the failure; a silent crash report is made.
QString SendJSONPost(const QString& aURL, const QString& aJsonString, QString& aErrorMessage,
                     bool anAddJSONtoErrorMessage = false, const QString& aMyUsername = {},
                     const QString& aMyPassword = {}, const QString& aContentType = {},
                     TyufHttpCall* aCall = nullptr);

// PUT as "application/json" (connect 100 ms, reply within 5000 ms). Failure: "Error on Put: " CR LF.
QString SendJSONPut(const QString& aURL, const QString& aJsonString, QString& aErrorMessage,
                    TyufHttpCall* aCall = nullptr);

// GET (connect 1000 ms, reply within 5000 ms). Failure, an error status included:
// "Error on Get: " CR LF + the failure or the status line.
QString SendJSONGet(const QString& aURL, QString& aErrorMessage, TyufHttpCall* aCall = nullptr);

// GET into the file (created or emptied before anything is sent, closed on return; connect 100 ms,
// the download ends when nothing arrives for 5000 ms). Returns the reply's reason phrase ("OK").
// Failure: "Error on GetFile: " CR LF; the file stays, empty or partial.
QString HTTPGetFile(const QString& aURL, const QString& aSaveAsFile, QString& aErrorMessage,
                    TyufHttpCall* aCall = nullptr);

// POST to a cloud message queue (connect 100 ms, reply within 15000 ms) as
// "application/atom+xml;type=entry;charset=utf-8" with the Shared Access Signature
// "SharedAccessSignature sr=<resource>&sig=<signature>&se=<expiry>&skn=<key name>"; the four
// values are inserted as given. Failure: "Error on AMQPPost: " CR LF.
QString SendAMQPPost(const QString& anURL, const QString& aJsonString, QString& aErrorMessage,
                     const QString& aSignatureString, const QString& aURLEncodedResourceURI,
                     const QString& aKeyName, const QString& anExpiry, TyufHttpCall* aCall = nullptr);

// The JSON text as it goes out: its line breaks (CR LF, LF, CR) removed, UTF-8.
QByteArray JSONRequestBody(const QString& aJsonString);

} // namespace yuf
