#pragma once
// What a photo's EXIF data says about it: when it was taken and with which
// camera, read with libexif.

#include <QByteArray>
#include <QSize>
#include <QString>

struct PhotoFacts
{
    QString taken;  // "2024-05-01 12:34", or empty
    QString camera; // "Canon EOS 5D", or empty
};

// From the picture file's bytes (only its first part is looked at); empty
// facts where it has no EXIF data or the data does not read.
PhotoFacts photoFacts(const QByteArray &file);

// A JPEG file encoded from a picture (upright, of that size), with the EXIF
// data of the file it came from carried over: the date taken, the camera
// and the rest kept, the orientation set to upright and the size in pixels
// to the new one. The encoded file as it is where the original has no EXIF
// data that reads, or too much for one JPEG segment even without its
// thumbnail.
QByteArray withExifOf(const QByteArray &encoded, const QByteArray &original, const QSize &size);
