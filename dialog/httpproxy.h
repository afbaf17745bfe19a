// The HTTP client's proxy, taken from the environment once per run.
#ifndef DIALOG_HTTPPROXY_H
#define DIALOG_HTTPPROXY_H

// Sets the client up before its first request; later calls do nothing. With no_proxy set, whatever
// its value, there is no proxy. Otherwise http_proxy, or HTTP_PROXY when that is unset, names the
// proxy as a scheme, "://", a host, ":" and a port; the scheme is not looked at, and a value
// without "://" names no proxy.
void setUpHttpProxy();

#endif // DIALOG_HTTPPROXY_H
