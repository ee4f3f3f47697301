// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

#include "ui/controls/skin_image.h"

class QPainter;

namespace quarnel {

// Where the embedded background `id` is: ":/quarnel/backgrounds/<id>.png".
QString EmbeddedBackgroundPath(int id);

// Decodes the embedded background ":/quarnel/backgrounds/<id>.png". A null image means the
// resource is absent (the executable was linked without the backgrounds).
QImage LoadPngResource(int id);

// Loads a skin picture from a full path. Anything that is not a complete, decodable PNG
// (missing, truncated, another format, beyond the decoder's size limit) gives a null 0 x 0
// image; the caller's control then takes the size 0 x 0 and draws nothing.
QImage LoadSkinImage(const QString& path);

// Pictures with captions exist once per interface language: the Chinese ones at their
// plain path, the others in a subfolder beside them ("en/HD_Mon.png", and likewise for
// the embedded backgrounds). With a folder set, LoadSkinImage and LoadPngResource take the
// picture from that subfolder when it is there, else the plain one (pictures without
// captions exist only once). Empty: the plain pictures.
void SetCaptionedPictureFolder(const QString& folder);
// The subfolder's path for a plain picture path; the path itself when no folder is set.
QString CaptionedPicturePath(const QString& path);

// Draws a background 1:1 (in units) from the top-left corner; what the picture does not
// cover is left as it was.
void DrawBackground(QPainter& painter, const SkinImage& background);

// The skin folder, ending in '/': exeDir/Resources/ when that folder exists, else
// dataDir/Resources/.
QString ResolveSkinFolder(const QString& exeDir, const QString& dataDir);

// ResolveSkinFolder for the running executable and the installed data folder.
QString SkinFolder();

}  // namespace quarnel
