// Downloads: every download waits at its destination until the observer answers (the file is
// written only to the path it names, never where the site's suggested name would put it),
// then reports its progress and its end.
#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

namespace {

struct DownloadData {
  WebKitPlatform* platform = nullptr;
  DownloadId id = 0;
  bool ended = false;
};

DownloadObserver* observerOf(DownloadData* d) { return d->platform->downloadObserver(); }

gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* d = static_cast<DownloadData*>(data);
  DownloadObserver* observer = observerOf(d);
  if (!observer) {
    webkit_download_cancel(download);
    return TRUE;
  }
  DownloadRequest r;
  r.id = d->id;
  if (WebKitWebView* view = webkit_download_get_web_view(download)) r.view = d->platform->viewIdOf(view);
  if (WebKitURIRequest* request = webkit_download_get_request(download)) {
    const char* uri = webkit_uri_request_get_uri(request);
    r.url = uri ? uri : "";
  }
  r.suggestedName = suggested ? suggested : "";
  observer->onDownloadWaiting(r);
  return TRUE;  // the destination is set (or the download cancelled) by resolveDownload()
}

void onReceivedData(WebKitDownload* download, guint64, gpointer data) {
  auto* d = static_cast<DownloadData*>(data);
  if (DownloadObserver* observer = observerOf(d)) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 total = response ? webkit_uri_response_get_content_length(response) : 0;
    observer->onDownloadProgress(d->id, webkit_download_get_received_data_length(download), total);
  }
}

void onFailed(WebKitDownload*, GError* error, gpointer data) {
  auto* d = static_cast<DownloadData*>(data);
  if (d->ended) return;
  d->ended = true;
  const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  std::string message = error && error->message && *error->message ? error->message : "the download failed";
  if (DownloadObserver* observer = observerOf(d)) observer->onDownloadEnded(d->id, cancelled, cancelled ? "" : message);
}

void onFinished(WebKitDownload*, gpointer data) {
  auto* d = static_cast<DownloadData*>(data);
  if (!d->ended) {
    d->ended = true;
    if (DownloadObserver* observer = observerOf(d)) observer->onDownloadEnded(d->id, false, "");
  }
  d->platform->downloadGone(d->id);
}

}  // namespace

gboolean decideResponse(WebKitPolicyDecision* decision, bool* failed) {
  auto* r = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(r)) return FALSE;
  bool attachment = false;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(r);
  if (SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr) {
    char* disposition = nullptr;
    if (soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) {
      attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
      g_free(disposition);
    }
  }
  // A page that cannot be shown, or that the site sends as a file, is downloaded (the engine
  // alone would drop it without a word).
  if (!attachment && webkit_response_policy_decision_is_mime_type_supported(r)) return FALSE;
  if (!attachment && response && webkit_uri_response_get_status_code(response) >= 400) {
    *failed = true;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  webkit_policy_decision_download(decision);
  return TRUE;
}

void WebKitPlatform::downloadStarted(WebKitDownload* download) {
  auto* d = new DownloadData{this, nextDownload_++, false};
  downloads_[d->id] = WEBKIT_DOWNLOAD(g_object_ref(download));
  // A file already in the folder is never overwritten: the host picks a free name, and a
  // name taken meanwhile makes the download fail instead.
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect_data(download, "decide-destination", G_CALLBACK(onDecideDestination), d,
                        [](gpointer data, GClosure*) { delete static_cast<DownloadData*>(data); }, GConnectFlags(0));
  g_signal_connect(download, "received-data", G_CALLBACK(onReceivedData), d);
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), d);
  g_signal_connect(download, "finished", G_CALLBACK(onFinished), d);
}

WebKitDownload* WebKitPlatform::downloadOf(DownloadId id) const {
  auto it = downloads_.find(id);
  return it == downloads_.end() ? nullptr : it->second;
}

void WebKitPlatform::downloadGone(DownloadId id) {
  auto it = downloads_.find(id);
  if (it == downloads_.end()) return;
  WebKitDownload* download = it->second;
  downloads_.erase(it);
  // The data of the handlers goes with the last signal connection, when the object is freed.
  g_object_unref(download);
}

void WebKitPlatform::resolveDownload(DownloadId id, std::optional<std::string> path) {
  WebKitDownload* download = downloadOf(id);
  if (!download) return;
  if (path) webkit_download_set_destination(download, path->c_str());
  else webkit_download_cancel(download);
}

void WebKitPlatform::cancelDownload(DownloadId id) {
  if (WebKitDownload* download = downloadOf(id)) webkit_download_cancel(download);
}

std::string WebKitPlatform::downloadFolder() const {
  if (!downloadFolder_.empty()) return downloadFolder_;
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return dir;
  char* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  std::string out = fallback;
  g_free(fallback);
  return out;
}

}  // namespace mirevo::platform
