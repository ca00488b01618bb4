#include "net/credential_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class CredentialCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { CredentialCache::Clear(); }
  void TearDown() override { CredentialCache::Clear(); }

  static std::string Authorization(const RealmCredentials* record) {
    if (record == nullptr) return "(none)";
    int32_t n = record->WriteAuthorization(nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_EQ(record->WriteAuthorization(out.data()), n);
    return out;
  }
};

TEST_F(CredentialCacheTest, PathsNarrowToTheirCommonBeginning) {
  ASSERT_EQ(CredentialCache::SetCredentials("h", 80, "/a/b.html", "R", kAuthBasic, "u", "p", 1800), 0);
  ASSERT_EQ(CredentialCache::SetCredentials("h", 80, "/a/c.html", "R", kAuthBasic, "u", "p", 1800), 0);
  RealmCredentials* record = CredentialCache::FindByRealm("h", 80, "R");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->path, "/a/");
  EXPECT_EQ(CredentialCache::FindByPath("h", 80, "/a/d"), record);
  EXPECT_EQ(CredentialCache::FindByPath("h", 80, "/b"), nullptr);
  EXPECT_EQ(CredentialCache::FindByRealm("h", 80, "r"), nullptr);  // realms are case-sensitive
  // Hosts ignore ASCII case but ports do not.
  EXPECT_EQ(CredentialCache::FindByRealm("H", 80, "R"), record);
  EXPECT_EQ(CredentialCache::FindByRealm("h", 8080, "R"), nullptr);
  // Nothing expires without a current date.
  CredentialCache::PurgeExpired();
  EXPECT_EQ(CredentialCache::FindByRealm("h", 80, "R"), record);
}

TEST_F(CredentialCacheTest, TheBasicLine) {
  ASSERT_EQ(CredentialCache::SetCredentials("h", 80, "/", "R", kAuthBasic, "Aladdin", "open sesame", 0), 0);
  EXPECT_EQ(Authorization(CredentialCache::FindByPath("h", 80, "/x")),
            "\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  ASSERT_EQ(CredentialCache::SetCredentials("h", 81, "/", "R", kAuthBasic, "", "pw", 0), 0);
  EXPECT_EQ(Authorization(CredentialCache::FindByPath("h", 81, "/x")), "");
  ASSERT_EQ(CredentialCache::SetCredentials("h", 82, "/", "R", kAuthDigest, "u", "pw", 0), 0);
  EXPECT_EQ(Authorization(CredentialCache::FindByPath("h", 82, "/x")), "");
  RealmCredentials* never = CredentialCache::FindByPath("h", 80, "/");
  EXPECT_EQ(sys_date_is_never(&never->expiry), 1);
}

TEST_F(CredentialCacheTest, LongTextsAreStoredWhole) {
  std::string user(40, 'u'), password(20, 'p'), realm(100, 'r'), host(120, 'h');
  ASSERT_EQ(CredentialCache::SetCredentials(host.c_str(), 80, "/", realm.c_str(), kAuthBasic,
                                            user.c_str(), password.c_str(), 1800),
            0);
  RealmCredentials* record = CredentialCache::FindByRealm(host.c_str(), 80, realm.c_str());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(record->user), user);
  EXPECT_EQ(std::string(record->password), password);
  // Stored again for the same realm: the record is updated, not added.
  ASSERT_EQ(CredentialCache::SetCredentials(host.c_str(), 80, "/", realm.c_str(), kAuthBasic, "v", "q", 0), 0);
  EXPECT_EQ(CredentialCache::FirstHost()->first, CredentialCache::FirstHost()->last);
  EXPECT_STREQ(record->user, "v");
}

TEST_F(CredentialCacheTest, AttributesSchemesAndBase64) {
  char name[10], value[64];
  EXPECT_EQ(ParseAttributeValue(" realm=\"Secret\"", name, value, sizeof name, sizeof value), 0);
  EXPECT_STREQ(name, "realm");
  EXPECT_STREQ(value, "Secret");
  EXPECT_EQ(ParseAttributeValue("realm=plain words", name, value, sizeof name, sizeof value), 0);
  EXPECT_STREQ(value, "plain words");
  EXPECT_EQ(ParseAttributeValue("realm='x'", name, value, 4, 2), 0);
  EXPECT_STREQ(name, "rea");
  EXPECT_STREQ(value, "x");
  EXPECT_EQ(ParseAttributeValue("nothing", name, value, sizeof name, sizeof value), -1);
  EXPECT_STREQ(AuthSchemeName(-3), "unknown");
  EXPECT_STREQ(AuthSchemeName(0), "unknown");
  EXPECT_STREQ(AuthSchemeName(1), "Basic");
  EXPECT_STREQ(AuthSchemeName(7), "Digest");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
  for (const Case& c : cases) {
    int32_t n = static_cast<int32_t>(std::strlen(c.in));
    char out[16] = {};
    EXPECT_EQ(Base64Encode(nullptr, c.in, n), static_cast<int32_t>(std::strlen(c.out)));
    EXPECT_EQ(Base64Encode(out, c.in, n), static_cast<int32_t>(std::strlen(c.out)));
    EXPECT_EQ(std::string(out), c.out) << c.in;
  }
}

}  // namespace
