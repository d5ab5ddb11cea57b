#ifndef CSTBVALUES_H
#define CSTBVALUES_H

#include <QObject>
#include <QString>

// What the set-top box page's value dialogs ask of the compiled code: a box's default for a
// settings key, and whether a text is an IPv4 address or a subnet mask. The scene sees this
// object as "stbValues".
class CStbValues : public QObject
{
    Q_OBJECT

public:
    explicit CStbValues(QObject* parent = nullptr) : QObject(parent) {}

    // The value a box has for a key its settings string lacks; "" for an unknown key and for
    // the box password, which is never handed to the scene.
    Q_INVOKABLE QString settingDefault(const QString& strKey) const;
    // Four decimal numbers of 0 to 255 joined by ".", nothing else.
    Q_INVOKABLE bool isAddress(const QString& strText) const;
    // An address whose bits are a run of ones followed by zeros, not all zeros.
    Q_INVOKABLE bool isNetmask(const QString& strText) const;
};

#endif
