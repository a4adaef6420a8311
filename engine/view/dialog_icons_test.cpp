/*
 * Puts a generated picture into null-handle properties 20 and 21, reads the icons back as QImage
 * handles, and then checks how a failed load and an empty text act on property 20.
 */
#include "engine/view/dialog_icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "engine/api/vextral64.h"

namespace {

TEST(DialogIcons, PicturesLoadAtTheirIconSizeAndBadFilesAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("icon.png");
  QImage picture(40, 20, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(file));

  RegisterDialogIconLoader();
  ASSERT_EQ(gxPropPutStr(nullptr, 20, file.toStdU16String().c_str()), 1);
  auto* small = static_cast<QImage*>(gxPropGetHandle(nullptr, 20));
  ASSERT_NE(small, nullptr);
  // The 40 x 20 source becomes square because the loader scales without keeping the aspect ratio.
  EXPECT_EQ(small->size(), QSize(16, 16));
  ASSERT_EQ(gxPropPutStr(nullptr, 21, file.toStdU16String().c_str()), 1);
  EXPECT_EQ(static_cast<QImage*>(gxPropGetHandle(nullptr, 21))->size(), QSize(32, 32));

  // A file that cannot be read is refused and the icon stays; an empty text removes it.
  EXPECT_EQ(gxPropPutStr(nullptr, 20, dir.filePath("missing.png").toStdU16String().c_str()), 0);
  // Comparing handles shows that the earlier icon object itself is still in place.
  EXPECT_EQ(gxPropGetHandle(nullptr, 20), small);
  EXPECT_EQ(gxPropPutStr(nullptr, 20, u""), 1);
  EXPECT_EQ(gxPropGetHandle(nullptr, 20), nullptr);
}

}  // namespace
