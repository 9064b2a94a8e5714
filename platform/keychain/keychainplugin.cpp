// The entry point of libcallnest-keychain.so: the desktop's secret store through QtKeychain.
#include "platform/desktopsecretstore.h"
#include "platform/keychain/keychainsecretstore.h"
#include "platform/programplugin.h"

CALLNEST_PLUGIN_ENTRY SecretStore* CALLNEST_SECRET_STORE_FACTORY(const QString& service) {
    return new KeychainSecretStore(service);
}
