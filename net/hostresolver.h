#ifndef ZQKTV_HOSTRESOLVER_H
#define ZQKTV_HOSTRESOLVER_H

#include <cstdint>
#include <string>

// Host names to IPv4 addresses with a process-wide cache and a fallback table of the maker's
// service names, so those still resolve while the name service is down. Addresses are 32-bit
// in network order; 0 means "cannot be resolved". Safe to call from any thread.
namespace zqKtv {

// The cached address; else the name service's answer (cached); else, when the name service
// failed, the fallback table's address (not cached); else 0. nPort, when not 0, is passed
// to the name service as the service.
uint32_t resolveHost(const char* pszHost, unsigned short nPort);

// Adds a cache entry; a name already cached keeps its address. Address 0 and texts that are
// not dotted IPv4 addresses are never cached.
void cacheHost(const std::string& strHost, uint32_t nAddr);
void cacheHost(const std::string& strHost, const char* pszAddr);
void cacheHost(const std::string& strHost, const std::string& strAddr);
void forgetHost(const std::string& strHost);

// Dotted text of an address ("0.0.0.0" for 0).
std::string addressToText(uint32_t nAddr);

// The fallback table's address of a name, or 0. The table holds the delivered entries and
// those of the group [hostFallback] of config/installation.conf (name=dotted address),
// read once at first use.
uint32_t fallbackAddress(const std::string& strHost);

// The name service: the first IPv4 address of the name, 0 when it has none or failed.
// pszService is the port as decimal text, or null.
using NameLookup = uint32_t (*)(const char* pszHost, const char* pszService);
// getaddrinfo for an IPv4 stream address.
uint32_t systemNameLookup(const char* pszHost, const char* pszService);
// Replaces the name service (a test answers from its own table); null restores
// systemNameLookup. Returns the one in use before.
NameLookup setNameLookup(NameLookup pLookup);

} // namespace zqKtv

#endif
