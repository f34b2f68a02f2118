// Signed updates: minisign keys and signatures as the minisign tool writes
// them (made once with it for these tests), damaged in the ways a service or
// an attacker could damage them; the trusted keys and the addresses an
// archive may come from.
#include "update/update_signature.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "update/update_trust.h"

namespace fs = std::filesystem;

namespace {

constexpr char kKeyA[] =
    "untrusted comment: minisign public key 8B07B05E8282B7F7\n"
    "RWT3t4KCXrAHi1r4/Cc+L7FW4/RlGSZbgtB+G9xqsGnGpjbdQJKsNFCY\n";
constexpr char kKeyB[] = "RWTAn7VkILYhvsCDSwFHYtFTv7/GUROH5OzueqgsRlr12tiJtAyobrev";
constexpr char kSignedText[] = "a signed test archive\n";
// The signature of kSignedText by key A, and the same in the legacy format
// (a signature of the whole file rather than of its hash).
constexpr char kSignatureHead[] =
    "untrusted comment: signature from minisign secret key\n"
    "RUT3t4KCXrAHi3uZp1eeg/"
    "BI3LT9QPfpvcgKTcCSaK4I0NAq9yPGY5Zyty6ciOpPZFSVZmxrDDm306xpYUH+tyHyD2Nikv7hgQs=\n";
constexpr char kSignatureTail[] =
    "trusted comment: build 1234 for tests\n"
    "Q/XCTELNQFP2mqrrNJITNpNBwFz/8WhiJ9cxQQJ44TnmPbhFdhbcc2sLfXQz/o8jGIQIHeMKufh8uUqchzVQDQ==\n";
constexpr char kLegacySignature[] =
    "untrusted comment: signature from minisign secret key\n"
    "RWT3t4KCXrAHiyISxaM0trVto5MC+I90UU1Xlv1e0pJ/Oz7OeVdrma5zjdaP8zRKiYGBndm06ahTeuNe8JIv/cMIIgaqQ/"
    "wOzQU=\n"
    "trusted comment: build 1234 for tests\n"
    "X8IpI/Ks9lWgZ79zTicrvfxvC1NoGnQYDDczJp5Z69vKZfg5pdOtCJfEdW6ctQo/PCJS5y9Vvk9SWoBa2YANBw==\n";

std::string Signature() { return std::string(kSignatureHead) + kSignatureTail; }

UpdateKey Key(const char* text) {
  UpdateKey key;
  std::string why;
  EXPECT_TRUE(ParseUpdateKey(text, &key, &why)) << why;
  return key;
}

class UpdateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qsig-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  fs::path dir_;
};

TEST(UpdateKeyTest, FileOrBareLineAndWhatIsRefused) {
  const UpdateKey a = Key(kKeyA);
  EXPECT_EQ(KeyIdText(a.id), "8B07B05E8282B7F7");
  // The base64 line alone (as "updateKey" holds it), with Windows line ends.
  EXPECT_EQ(Key("RWT3t4KCXrAHi1r4/Cc+L7FW4/RlGSZbgtB+G9xqsGnGpjbdQJKsNFCY\r\n").key, a.key);
  const std::string line = "RWT3t4KCXrAHi1r4/Cc+L7FW4/RlGSZbgtB+G9xqsGnGpjbdQJKsNFCY";
  for (const std::string& bad : {
           std::string(),
           std::string("untrusted comment: no key\n"),
           line.substr(0, 40),                         // truncated
           line + "AAAA",                              // too long
           " " + line,                                 // blanks are not base64
           line.substr(0, 55) + "!",                   // not base64
           "RWX" + line.substr(3),                     // another algorithm
           std::string(kKeyA) + "RWT3t4KCXrAHi1r4\n",  // more than a key
           "untrusted comment: " + std::string(3000, 'c') + "\n" + line,
       }) {
    UpdateKey key;
    std::string why;
    EXPECT_FALSE(ParseUpdateKey(bad, &key, &why)) << bad;
    EXPECT_FALSE(why.empty());
  }
}

TEST(UpdateSignatureTest, ParsedAndBoundToItsKeyAndComment) {
  UpdateSignature sig;
  std::string why;
  ASSERT_TRUE(ParseUpdateSignature(Signature(), &sig, &why)) << why;
  EXPECT_EQ(KeyIdText(sig.keyId), "8B07B05E8282B7F7");
  EXPECT_EQ(sig.trustedComment, "build 1234 for tests");
  const UpdateKey a = Key(kKeyA);
  const UpdateKey b = Key(kKeyB);
  const std::vector<UpdateKey> both{b, a};
  EXPECT_EQ(FindSigningKey(sig, both, &why), &both[1]);

  // Another key only: the key id names no trusted key.
  const std::vector<UpdateKey> other{b};
  EXPECT_EQ(FindSigningKey(sig, other, &why), nullptr);
  EXPECT_NE(why.find("8B07B05E8282B7F7"), std::string::npos) << why;
  // Another key under A's id: the comment's signature does not hold.
  UpdateKey impostor = b;
  impostor.id = a.id;
  const std::vector<UpdateKey> forged{impostor};
  EXPECT_EQ(FindSigningKey(sig, forged, &why), nullptr);
  // An altered trusted comment.
  UpdateSignature altered;
  ASSERT_TRUE(ParseUpdateSignature(
      std::string(kSignatureHead) + "trusted comment: build 9999 for tests\n" +
          std::string(kSignatureTail).substr(std::string(kSignatureTail).find('\n') + 1),
      &altered, &why));
  const std::vector<UpdateKey> trusted{a};
  EXPECT_EQ(FindSigningKey(altered, trusted, &why), nullptr);
  EXPECT_EQ(why, "the trusted comment was altered");
}

TEST(UpdateSignatureTest, MalformedTruncatedAndOtherAlgorithmsAreRefused) {
  const std::string good = Signature();
  const std::string sigLine = good.substr(good.find('\n') + 1, 100);
  std::string wrongAlgorithm = good;
  wrongAlgorithm.replace(wrongAlgorithm.find("RUT3"), 4, "RVh3");  // "EX" instead of "ED"
  std::string noUntrusted = good;
  noUntrusted.replace(0, 9, "comment  ");
  for (const std::string& bad : {
           std::string(),
           good.substr(0, good.size() / 2),
           good.substr(0, good.size() - 10),
           std::string(kSignatureHead),
           std::string(kSignatureHead) + "trusted comment: x\n",
           good + "one more line\n",
           noUntrusted,
           wrongAlgorithm,
           std::string(kLegacySignature),
           std::string(kSignatureHead) + "trusted: build 1234 for tests\n" +
               std::string(kSignatureTail).substr(std::string(kSignatureTail).find('\n') + 1),
           std::string(kSignatureHead) + std::string(kSignatureTail).substr(0, 38) + "QQ==\n",
       }) {
    UpdateSignature sig;
    std::string why;
    EXPECT_FALSE(ParseUpdateSignature(bad, &sig, &why)) << bad;
    EXPECT_FALSE(why.empty());
  }
  UpdateSignature sig;
  std::string why;
  EXPECT_FALSE(ParseUpdateSignature(kLegacySignature, &sig, &why));
  EXPECT_NE(why.find("legacy"), std::string::npos) << why;
}

TEST_F(UpdateFilesTest, TheArchiveItselfIsChecked) {
  UpdateSignature sig;
  std::string why;
  ASSERT_TRUE(ParseUpdateSignature(Signature(), &sig, &why));
  const UpdateKey a = Key(kKeyA);
  EXPECT_TRUE(VerifyFileSignature(Write("good", kSignedText), sig, a, &why)) << why;
  EXPECT_FALSE(VerifyFileSignature(Write("bad", "a signed test archivE\n"), sig, a, &why));
  EXPECT_FALSE(VerifyFileSignature((dir_ / "missing").string(), sig, a, &why));
  EXPECT_FALSE(VerifyFileSignature(Write("good2", kSignedText), sig, Key(kKeyB), &why));
}

TEST_F(UpdateFilesTest, TrustedKeysComeFromTheKeyFolderAndUpdateKey) {
  fs::create_directories(dir_ / "keys");
  Write("keys/a.pub", kKeyA);
  Write("keys/broken.pub", "untrusted comment: nothing\n");
  Write("keys/readme.txt", kKeyB);
  Write("version.ini", "[versionInformation]\ncloudHost=http://Updates.Example:8080/q/\n");
  const std::string profile = (dir_ / "version.ini").string();
  UpdateTrust trust = ReadUpdateTrust(profile, (dir_ / "keys").string());
  EXPECT_EQ(trust.serviceOrigin, "http://updates.example:8080");
  ASSERT_EQ(trust.keys.size(), 1u);
  EXPECT_EQ(KeyIdText(trust.keys[0].id), "8B07B05E8282B7F7");
  EXPECT_TRUE(trust.signatureRequired) << "an installed key requires signatures too";
  EXPECT_FALSE(ReadUpdateTrust(profile, (dir_ / "none").string()).signatureRequired);

  Write("version.ini", std::string("[versionInformation]\nupdateKey=") + kKeyB + "\n");
  trust = ReadUpdateTrust(profile, (dir_ / "keys").string());
  EXPECT_TRUE(trust.signatureRequired);
  ASSERT_EQ(trust.keys.size(), 2u);
  EXPECT_EQ(KeyIdText(trust.keys[1].id), "BE21B62064B59FC0");
  EXPECT_EQ(trust.serviceOrigin, "https://api.vexalio.example:443") << "the default service";

  // A key that cannot be read still requires signatures: a typo must not
  // switch them off.
  Write("version.ini", "[versionInformation]\nupdateKey=RWTAn7VkILYhvsCDSwFHY\n");
  trust = ReadUpdateTrust(profile, "");
  EXPECT_TRUE(trust.signatureRequired);
  EXPECT_TRUE(trust.keys.empty());
}

TEST(UpdateSourceTest, HttpsOrTheServicesOwnOrigin) {
  const std::string service = "http://127.0.0.1:8765";
  for (const char* good : {"https://cdn.example/b.zip", "HTTPS://cdn.example:444/b.zip",
                           "http://127.0.0.1:8765/b.zip", "http://127.0.0.1:8765/other/path?x=1"}) {
    EXPECT_TRUE(IsTrustedSource(good, service)) << good;
  }
  for (const char* bad :
       {"http://127.0.0.1:8766/b.zip", "http://localhost:8765/b.zip",
        "http://127.0.0.1.evil.example:8765/b.zip", "ftp://127.0.0.1:8765/b.zip",
        "http://127.0.0.1:8765@evil.example/b.zip", "file:///tmp/b.zip", "b.zip", ""}) {
    EXPECT_FALSE(IsTrustedSource(bad, service)) << bad;
  }
  EXPECT_FALSE(IsTrustedSource("http://127.0.0.1:8765/b.zip", "")) << "no service, no origin";
}

}  // namespace
