// The interface frame as a host sees it: only the public header and the shared
// library, no engine internals.
#include "engine/api/vextral64.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A null result becomes the visible text "<null>", so a getter that returns null fails its
// comparison with u"" instead of crashing the test.
std::u16string S(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

TEST(FrameInterface, ForeignHandlesAreRefusedWithoutACrash) {
  // The twelve words not listed are zero, so the second handle, which starts at word 4, points at
  // zeroed memory, while the first points at a zero followed by three nonzero numbers.
  alignas(8) std::int64_t foreign[16] = {0, 20090213, 2009, 15349};
  // (A null handle addresses the library itself, so it is no bad handle here.)
  GXHANDLE handles[] = {foreign, &foreign[4]};
  for (GXHANDLE h : handles) {
    for (int id : {3003, 4002, 5003, 10001, 12001, 301}) {
      EXPECT_EQ(gxPropPutInt(h, id, 1), 0) << id;
      EXPECT_EQ(gxPropGetInt(h, id), 0) << id;
      // The string getter has to answer with an empty text, not null, even for a handle it
      // refuses.
      EXPECT_EQ(S(gxPropGetStr(h, id)), u"") << id;
    }
  }
}

TEST(FrameInterface, ErrorCodeAndTextAfterAFailedStringSet) {
  EXPECT_EQ(gxStrSet(u"NO_SUCH_KEY_ANYWHERE", u"x"), 0);
  EXPECT_EQ(gxGetErrorCode(), 2);
  EXPECT_EQ(S(gxGetErrorStr()), u"String tag is not found");
  // The error text is also left in the string register.
  EXPECT_EQ(gxPropGetChar(0), u'S');
}

TEST(FrameInterface, DefaultTextsStandOnceTheLibraryIsInitialised) {
  // Each test runs in a process of its own: here the library is only loaded.
  EXPECT_EQ(S(gxStrGet(u"UNDO_EMPTY")), u"UNDO_EMPTY");
  ASSERT_EQ(gxInitialize(), 1);
  // The lookup above gave back the key itself; the built-in text appears only after gxInitialize,
  // so that first lookup has to stay ahead of the call.
  EXPECT_EQ(S(gxStrGet(u"UNDO_EMPTY")), u"Undo buffer is empty");
  EXPECT_EQ(gxUninitialize(0), 1);
}

// The 70 bytes are 54 of headers plus two rows of 8: two 3-byte pixels and 2 bytes of padding,
// since BMP rows are filled up to a multiple of 4.
TEST(FrameInterface, DialogIconsLoadFromPictureFiles) {
  // A 2 x 2 24-bit BMP, written by hand so the host needs no image library.
  const unsigned char bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                               40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                               16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
  const auto path = std::filesystem::temp_directory_path() / ("vextral-icon-" + std::to_string(::getpid()) + ".bmp");
  {
    // The inner scope closes the stream, so the bytes have left its buffer before the library
    // opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  }
  // No gxInitialize comes first, so an icon loader has to be registered as soon as the library is
  // loaded.
  EXPECT_EQ(gxPropPutStr(nullptr, 20, path.u16string().c_str()), 1);
  EXPECT_NE(gxPropGetHandle(nullptr, 20), nullptr);
  EXPECT_EQ(gxPropPutStr(nullptr, 21, (path.u16string() + u".missing").c_str()), 0);
  EXPECT_EQ(gxPropPutStr(nullptr, 20, u""), 1);
  EXPECT_EQ(gxPropGetHandle(nullptr, 20), nullptr);
  std::filesystem::remove(path);
}

TEST(FrameInterface, TheProgramFolderIsTheLibrarysOwnFolder) {
  // canonical resolves symbolic links, as the library does for its own file name, so the two
  // folders compare equal as text.
  const std::filesystem::path library = std::filesystem::canonical(VEXTRAL64_PATH);
  EXPECT_EQ(S(gxPropGetStr(nullptr, 11)), library.parent_path().u16string());
  // Not the folder of the program that loaded it.
  EXPECT_NE(S(gxPropGetStr(nullptr, 11)),
            std::filesystem::canonical("/proc/self/exe").parent_path().u16string());
}

TEST(FrameInterface, TheVersionIsFourNumbers) {
  const std::u16string version = S(gxPropGetStr(nullptr, 2));
  int dots = 0;
  // An empty version would pass through the loop untouched, so it is ruled out here; the text "?"
  // fails on its only character.
  bool digitsOnly = !version.empty();
  for (char16_t c : version) {
    if (c == u'.') {
      ++dots;
    } else if (c < u'0' || c > u'9') {
      digitsOnly = false;
    }
  }
  EXPECT_TRUE(digitsOnly);
  EXPECT_EQ(dots, 3);
}

TEST(FrameInterface, StringTableAddGetSet) {
  EXPECT_EQ(gxStrAdd(u"HOST_KEY", u"first"), 1);
  // Adding a key that exists reports success but keeps the first text; gxStrSet is what replaces
  // it.
  EXPECT_EQ(gxStrAdd(u"HOST_KEY", u"second"), 1);
  EXPECT_EQ(S(gxStrGet(u"HOST_KEY")), u"first");
  EXPECT_EQ(gxStrSet(u"HOST_KEY", u"changed"), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(S(gxStrGet(u"HOST_KEY")), u"changed");
  EXPECT_EQ(S(gxStrGet(u"UNKNOWN_TO_ALL")), u"UNKNOWN_TO_ALL");
}

TEST(FrameInterface, LanguageFilesLoadThroughTheInterface) {
  const auto path = std::filesystem::temp_directory_path() / ("vextral-if-" + std::to_string(::getpid()) + ".lng");
  {
    std::ofstream out(path, std::ios::binary);
    out << "GXLNG01\nNAME=Test\nHOST_LANG_KEY=from the file\n";
  }
  EXPECT_EQ(gxStrFileLoad(path.u16string().c_str()), 1);
  EXPECT_EQ(S(gxStrGet(u"HOST_LANG_KEY")), u"from the file");
  EXPECT_EQ(gxStrFileLoad(u""), 0);
  std::filesystem::remove(path);
}

TEST(FrameInterface, PropertyRegisterAndLibraryProperties) {
  EXPECT_EQ(gxPropPutStr(nullptr, 24, u"scratch"), 1);
  EXPECT_EQ(S(gxPropGetStr(nullptr, 24)), u"scratch");
  // For a text property this returns the length: "scratch" has 7 characters.
  EXPECT_EQ(gxPropGetStr2(nullptr, 24), 7);
  EXPECT_EQ(gxPropGetInt(nullptr, 424242), 0);
  EXPECT_EQ(S(gxPropGetStr(nullptr, 424242)), u"");
  // The accepted range ends at 15, so 16 is refused rather than clamped.
  EXPECT_EQ(gxPropPutInt(nullptr, 64, 16), 0);
  EXPECT_EQ(gxPropPutInt(nullptr, 64, 15), 1);
  EXPECT_EQ(gxPropGetInt(nullptr, 64), 15);
  EXPECT_EQ(gxPropPutInt(nullptr, 64, 4), 1);
}

int g_lastEvent = 0;
void OnEvent(GXHANDLE record) { g_lastEvent = gxPropGetInt(record, 12001); }

TEST(FrameInterface, EventRegistration) {
  EXPECT_EQ(gxEventSetProc(104, OnEvent, 0, nullptr), nullptr);
  GXHANDLE record = gxEventSetProc(105, OnEvent, 11, nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(gxPropGetInt(record, 12001), 105);
  EXPECT_EQ(gxPropGetInt(record, 12002), 11);
  EXPECT_EQ(gxPropPutFloat(record, 12031, 0.5), 1);
  EXPECT_EQ(gxPropGetFloat(record, 12031), 0.5);
  EXPECT_EQ(gxPropPutHandle(record, 12004, record), 0);
  // The two results fit a return of the previous state: 1 before events are switched off, 0 before
  // they are switched on again.
  EXPECT_EQ(gxEventsEnable(0), 1);
  EXPECT_EQ(gxEventsEnable(1), 0);
  gxEventSetProc(105, nullptr, 0, nullptr);
}

}  // namespace
