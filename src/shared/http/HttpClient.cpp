/*
 * Runs one blocking HTTP request on a libcurl handle of its own and turns the outcome into a
 * response record. HttpPerform maps the request onto curl options; during the transfer curl calls
 * back into the functions above it, which gather headers and body in a Collector on HttpPerform's
 * stack and poll the cancel flag. Afterwards the gathered parts go into the answer, and the flags
 * left by the callbacks choose the error text. Requests share nothing here but the one-time global
 * curl setup.
 */
#include "shared/http/HttpClient.h"

#include <QList>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace yuf {

namespace {

void initialiseCurl()
{
    // curl_global_init has to be finished before a handle is made. With call_once, threads that
    // arrive together wait for the first one instead of running the setup twice.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks collect while the request runs.
struct Collector {
    std::size_t limit = 0;
    std::size_t received = 0; // header and body bytes
    bool overLimit = false;
    bool sinkFailed = false;
    QByteArray body;
    QByteArray statusLine;
    TyufHttpHeaders headers;
    const std::function<bool(const char*, std::size_t)>* sink = nullptr;

    // Counts a piece against the limit that headers and body share. With limit 100 and 90
    // received, 10 more bytes are taken; 11 are refused, left uncounted, and overLimit is set.
    bool take(std::size_t n)
    {
        if (received + n > limit) {
            overLimit = true;
            return false;
        }
        received += n;
        return true;
    }
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* c = static_cast<Collector*>(user);
    const std::size_t n = size * count;
    if (!c->take(n))
        return 0; // ends the transfer with a write error
    // The pointer leads to the request's std::function, which may itself be empty, so both are
    // tested before the call.
    if (c->sink && *c->sink) {
        if (!(*c->sink)(data, n)) {
            c->sinkFailed = true;
            return 0;
        }
        return n;
    }
    c->body.append(data, static_cast<qsizetype>(n));
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* c = static_cast<Collector*>(user);
    const std::size_t n = size * count;
    if (!c->take(n))
        return 0;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    // A followed redirect starts a new block too, so headers of a 302 do not mix with those of the
    // final answer. The byte count is not reset: all blocks together use up the limit.
    if (line.startsWith("HTTP/")) {
        c->headers.clear(); // a new answer (after an interim 1xx) starts its own header block
        c->statusLine = line;
        return n;
    }
    // The blank line that ends a header block has no colon and is passed over. The first colon
    // splits, so a value such as "a:b" stays whole.
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        c->headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    // Relaxed order is enough because the flag carries no other data with it.
    return cancel->load(std::memory_order_relaxed) ? 1 : 0; // non-zero aborts the transfer
}

// "Not Found" of "HTTP/1.1 404 Not Found"; empty when the line has no reason phrase.
QByteArray reasonOf(const QByteArray& statusLine)
{
    const QList<QByteArray> parts = statusLine.split(' ');
    if (parts.size() < 3)
        return {};
    // For "HTTP/1.1 404 Not Found" the offset is 8 + 3 + 2 blanks = 13, where "Not Found" starts.
    // Splitting alone would break up the phrase.
    return statusLine.mid(parts[0].size() + parts[1].size() + 2).trimmed();
}

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

QByteArray TyufHttpResponse::Header(const QByteArray& name) const
{
    for (const auto& [n, v] : Headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

TyufHttpResponse HttpPerform(const TyufHttpRequest& request)
{
    initialiseCurl();
    TyufHttpResponse answer;
    std::unique_ptr<CURL, CurlDeleter> h(curl_easy_init());
    if (!h) {
        answer.Error = QStringLiteral("HTTP request could not be set up");
        return answer;
    }
    CURL* c = h.get();
    char errorText[CURL_ERROR_SIZE] = {};
    Collector collect;
    collect.limit = request.MaxResponseBytes;
    collect.sink = &request.BodySink;

    const QByteArray url = request.URL.toUtf8();
    const QByteArray method = request.Method.toUpper();
    const QByteArray user = request.User.toUtf8();
    const QByteArray password = request.Password.toUtf8();
    const QByteArray caFile = request.CAFile.toLocal8Bit();

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Keeps curl from using signals for its time-outs, which would not work well with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.MaxRedirects > 0) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(request.MaxRedirects));
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
    } else {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    }
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeoutMS));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TimeoutMS));
    if (request.StallTimeoutMS > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // 1500 ms becomes (1500 + 999) / 1000 = 2 s. Rounding down would turn 500 ms into 0, which
        // switches the check off.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((request.StallTimeoutMS + 999) / 1000));
    }
    // Lets curl stop early when the server announces a larger body. An answer without an announced
    // size is caught by Collector::take.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.MaxResponseBytes));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &collect);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &collect);
    if (request.Cancel) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.Cancel));
    }

    const bool sendBody = request.SendBody || method == "POST" || method == "PATCH";
    if (method == "GET" && !sendBody) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    }
    if (sendBody) {
        // The explicit size lets a body with zero bytes in it go out whole. curl does not copy the
        // body, so request.Body must stay unchanged until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.Body.constData());
    }

    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.Headers)
        list = curl_slist_append(list, (name + ": " + value).constData());
    list = curl_slist_append(list, "Expect:"); // no 100-continue round trip
    // curl keeps a pointer to the list, so it has to live until curl_easy_perform returns.
    std::unique_ptr<curl_slist, SlistDeleter> headers(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    const CURLcode rc = curl_easy_perform(c);
    // Status and headers are filled in on failure as well, so an answer that broke off midway can
    // have a Status next to its Error.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.Status);
    answer.Headers = std::move(collect.headers);
    answer.StatusLine = collect.statusLine;
    answer.Reason = reasonOf(collect.statusLine);
    if (rc == CURLE_OK) {
        answer.Completed = true;
        answer.Body = std::move(collect.body);
        return answer;
    }
    // A failed sink and an exceeded limit both reach curl as a plain write error. The flags are
    // therefore asked before curl's own text, which would hide the real reason.
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        answer.Error = QStringLiteral("Request cancelled");
    else if (collect.sinkFailed)
        answer.Error = QStringLiteral("The answer could not be stored");
    else if (collect.overLimit || rc == CURLE_FILESIZE_EXCEEDED)
        answer.Error = QStringLiteral("Answer larger than %1 bytes").arg(request.MaxResponseBytes);
    else if (errorText[0] != '\0')
        answer.Error = QString::fromUtf8(errorText);
    else
        answer.Error = QString::fromUtf8(curl_easy_strerror(rc));
    return answer;
}

QByteArray HttpFormEncode(const std::vector<std::pair<QString, QString>>& fields)
{
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        // Percent-encoding also covers '&' and '=' inside names and values, so they cannot pass
        // for separators: q with "a&b" gives "q=a%26b".
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

} // namespace yuf
