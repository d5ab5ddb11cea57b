#include "cpasswordvault.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kPrefix("enc1:");

bool sodiumReady()
{
    static const bool s_bReady = sodium_init() >= 0;
    return s_bReady;
}

QByteArray readKey(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(crypto_secretbox_KEYBYTES + 1);
}

// Writes a fresh key beside the final name and moves it into place, so no reader ever sees
// half a key. With bReplace false an existing key (another process was quicker) wins.
bool installKey(const QString& strPath, const QByteArray& key, bool bReplace)
{
    const QByteArray tmp = QFile::encodeName(strPath + QStringLiteral(".tmp.")
                                             + QString::number(getpid()));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool bWritten = ::write(fd, key.constData(), size_t(key.size())) == key.size()
        && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray dest = QFile::encodeName(strPath);
    bool bOk = false;
    if (bWritten)
        bOk = bReplace ? ::rename(tmp.constData(), dest.constData()) == 0
                       : (::link(tmp.constData(), dest.constData()) == 0 || errno == EEXIST);
    ::unlink(tmp.constData());
    return bOk;
}

} // namespace

QString CPasswordVault::keyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Zentrovia/key");
}

bool CPasswordVault::isProtected(const QString& strStored)
{
    return strStored.startsWith(kPrefix);
}

QByteArray CPasswordVault::loadOrCreateKey()
{
    if (!sodiumReady())
        return QByteArray();
    const QString strPath = keyFilePath();
    QByteArray key = readKey(strPath);
    if (key.size() == crypto_secretbox_KEYBYTES)
        return key;

    const bool bDamaged = QFile::exists(strPath);
    if (bDamaged)
        qDebug() << "password key damaged, making a new one";
    const QString strDir = QFileInfo(strPath).absolutePath();
    if (!QDir().mkpath(strDir))
        return QByteArray();
    ::chmod(QFile::encodeName(strDir).constData(), 0700);

    key.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(key.data(), size_t(key.size()));
    if (!installKey(strPath, key, bDamaged)) {
        qDebug() << "cannot keep a password key, the password is not stored";
        return QByteArray();
    }
    // Another process may have created the key first: use what the file holds.
    key = readKey(strPath);
    return key.size() == crypto_secretbox_KEYBYTES ? key : QByteArray();
}

QString CPasswordVault::protect(const QString& strPassword)
{
    if (strPassword.isEmpty())
        return QString();
    const QByteArray key = loadOrCreateKey();
    if (key.isEmpty())
        return QString();

    const QByteArray plain = strPassword.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* pNonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(pNonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(pNonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          size_t(plain.size()), pNonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return kPrefix + QString::fromLatin1(box.toBase64());
}

QString CPasswordVault::unprotect(const QString& strStored)
{
    if (!isProtected(strStored))
        return strStored;
    const QByteArray box = QByteArray::fromBase64(strStored.mid(kPrefix.size()).toLatin1());
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return QString();
    if (!sodiumReady())
        return QString();
    const QByteArray key = readKey(keyFilePath());
    if (key.size() != crypto_secretbox_KEYBYTES)
        return QString();

    const auto* pNonce = reinterpret_cast<const unsigned char*>(box.constData());
    const int nCipher = box.size() - int(crypto_secretbox_NONCEBYTES);
    QByteArray plain(nCipher - int(crypto_secretbox_MACBYTES), '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   pNonce + crypto_secretbox_NONCEBYTES, size_t(nCipher), pNonce,
                                   reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return QString();
    return QString::fromUtf8(plain);
}
