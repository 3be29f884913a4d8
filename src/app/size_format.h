#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A number of bytes as the screens show it: under 1 MiB in KB with one decimal, under 1 GiB in MB
// with one decimal, from there on in GB with two decimals (units of 1024). A full stop marks the
// decimals, there is no thousands separator, and the last decimal shown rounds half up.
QString formatSize(qint64 bytes);

// The text formats the screens share, for QML.
class Format : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString size(qint64 bytes) const { return formatSize(bytes); }
};
