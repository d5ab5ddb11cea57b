/*
 * Turns host names into IPv4 addresses held as 32-bit values in network order, with 0 meaning no
 * address. resolveHost tries the cache, then the exchangeable name lookup, then a fixed fallback
 * table extended from a settings file. Only the lookup's answers and addresses given to cacheHost
 * enter the cache, where they stay until forgetHost removes them. One mutex guards both the cache
 * and the log limiter, and it is not held during a lookup.
 */
#include "hostresolver.h"

#include "tickclock.h"

#include <QSettings>
#include <QStringList>
#include <QtDebug>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>

namespace zqKtv {

namespace {

constexpr uint64_t kFallbackLogIntervalMs = 600000;
// Relative, so it is found from the process's working directory.
const char* const kSettingsFile = "config/installation.conf";
const char* const kSettingsGroup = "hostFallback";

struct FallbackEntry
{
    const char* pszHost;
    const char* pszAddr;
};

// The maker's service names as delivered; an installation overrides or adds entries in its
// settings file. The built-in names lie in the reserved "example" domain.
const FallbackEntry kFallbackEntries[] = {
    {"cloud.zentrovia.example", "172.16.100.10"},
    {"kiosk.zentrovia.example", "172.16.100.10"},
    {"api.zentrovia.example", "172.16.100.10"},
    {"wechat.zentrovia.example", "172.16.100.11"},
    {"pay.zentrovia.example", "172.16.100.11"},
    {"console.zentrovia.example", "172.16.100.12"},
    {"ad.zentrovia.example", "172.16.100.12"},
    {"adimg.zentrovia.example", "172.16.100.12"},
    {"update.zentrovia.example", "172.16.100.13"},
    {"download.zentrovia.example", "172.16.100.13"},
    {"log.zentrovia.example", "172.16.100.14"},
    {"time.zentrovia.example", "172.16.100.14"},
};

using HostMap = std::map<std::string, uint32_t>;

// Strict dotted IPv4; 0 for anything else (0.0.0.0 included: it names no host).
uint32_t parseAddress(const char* psz)
{
    in_addr addr;
    if (!psz || inet_pton(AF_INET, psz, &addr) != 1)
        return 0;
    return addr.s_addr;
}

// The lock, the cache and the table outlive every other static: a thread still resolving
// while the process exits must not meet a destroyed mutex.
std::mutex& cacheMutex()
{
    static std::mutex* s_pMutex = new std::mutex;
    return *s_pMutex;
}

HostMap& cache()
{
    static HostMap* s_pCache = new HostMap;
    return *s_pCache;
}

// Fills in the built-in entries first so that the settings file can replace them by using the same
// host name as key. The caller keeps the table for the whole run.
const HostMap* buildFallbackTable()
{
    auto* pTable = new HostMap;
    for (const FallbackEntry& entry : kFallbackEntries)
        (*pTable)[entry.pszHost] = parseAddress(entry.pszAddr);

    QSettings settings(QString::fromLatin1(kSettingsFile), QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(kSettingsGroup));
    const QStringList keys = settings.childKeys();
    for (const QString& strKey : keys) {
        const uint32_t nAddr = parseAddress(settings.value(strKey).toString().toLatin1().constData());
        if (nAddr != 0)
            (*pTable)[strKey.toStdString()] = nAddr;
    }
    return pTable;
}

// Built once, at first use, and only read afterwards.
const HostMap& fallbackTable()
{
    // Initialising a local static is thread-safe, so concurrent first callers build one table.
    // Later edits to the settings file count only after a restart.
    static const HostMap* s_pTable = buildFallbackTable();
    return *s_pTable;
}

std::atomic<NameLookup>& nameLookup()
{
    // Atomic because setNameLookup may swap the function while other threads resolve.
    static std::atomic<NameLookup> s_lookup{&systemNameLookup};
    return s_lookup;
}

// Under cacheMutex(). The first fallback answer is logged, then at most one in ten minutes.
bool s_bFallbackLogged = false;
uint64_t s_nLastFallbackLogMs = 0;

bool takeFallbackLogTurn()
{
    // The caller must not hold cacheMutex(), which is not recursive.
    std::lock_guard<std::mutex> lock(cacheMutex());
    const uint64_t nNow = getTickMs();
    // The flag is needed because the stored time starts at 0: with a tick count of 5000 the first
    // message would otherwise look only 5 seconds after an earlier one and be dropped.
    if (s_bFallbackLogged && nNow - s_nLastFallbackLogMs < kFallbackLogIntervalMs)
        return false;
    s_bFallbackLogged = true;
    s_nLastFallbackLogMs = nNow;
    return true;
}

} // namespace

uint32_t systemNameLookup(const char* pszHost, const char* pszService)
{
    if (!pszHost)
        return 0;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // IPv4 only, since the result has to fit into 32 bits.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pResult = nullptr;
    if (getaddrinfo(pszHost, pszService, &hints, &pResult) != 0 || !pResult)
        return 0;
    uint32_t nAddr = 0;
    // Stops at the first non-zero address; the others in the list are ignored.
    for (const addrinfo* p = pResult; p && nAddr == 0; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr)
            nAddr = reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
    }
    freeaddrinfo(pResult);
    return nAddr;
}

NameLookup setNameLookup(NameLookup pLookup)
{
    // Returns the previous function so that a caller can put it back later; null selects the
    // system lookup again.
    return nameLookup().exchange(pLookup ? pLookup : &systemNameLookup);
}

uint32_t resolveHost(const char* pszHost, unsigned short nPort)
{
    if (!pszHost)
        return 0;
    const std::string strHost(pszHost);
    {
        // The inner block releases the lock before the lookup, which may take long, and before
        // cacheHost, which locks the same mutex.
        std::lock_guard<std::mutex> lock(cacheMutex());
        const auto it = cache().find(strHost);
        if (it != cache().end())
            return it->second;
    }

    // Every miss asks the name service; getaddrinfo is thread-safe, so lookups may overlap.
    const std::string strService = nPort != 0 ? std::to_string(nPort) : std::string();
    const uint32_t nAddr = nameLookup().load()(pszHost, nPort != 0 ? strService.c_str() : nullptr);
    if (nAddr != 0) {
        // If another thread cached this name meanwhile, its entry stays, though this call still
        // returns its own answer.
        cacheHost(strHost, nAddr);
        return nAddr;
    }

    // A fallback answer is not cached, so the next call asks the name service again and picks up
    // the real address once it answers.
    const uint32_t nFallback = fallbackAddress(strHost);
    if (nFallback != 0 && takeFallbackLogTurn())
        qDebug("###### domain: %s -> %s", pszHost, addressToText(nFallback).c_str());
    return nFallback;
}

void cacheHost(const std::string& strHost, uint32_t nAddr)
{
    // A cached 0 would be returned as a hit and keep the name from being looked up again.
    if (nAddr == 0)
        return;
    std::lock_guard<std::mutex> lock(cacheMutex());
    // emplace does not overwrite: to change a cached address, call forgetHost first.
    cache().emplace(strHost, nAddr);
}

void cacheHost(const std::string& strHost, const char* pszAddr)
{
    // A null or malformed text parses to 0, which the call then ignores.
    cacheHost(strHost, parseAddress(pszAddr));
}

void cacheHost(const std::string& strHost, const std::string& strAddr)
{
    cacheHost(strHost, parseAddress(strAddr.c_str()));
}

void forgetHost(const std::string& strHost)
{
    std::lock_guard<std::mutex> lock(cacheMutex());
    cache().erase(strHost);
}

std::string addressToText(uint32_t nAddr)
{
    in_addr addr;
    addr.s_addr = nAddr;
    char szText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr, szText, sizeof szText);
    return szText;
}

uint32_t fallbackAddress(const std::string& strHost)
{
    const HostMap& table = fallbackTable();
    // The match is exact, upper and lower case included.
    const auto it = table.find(strHost);
    return it != table.end() ? it->second : 0;
}

} // namespace zqKtv
