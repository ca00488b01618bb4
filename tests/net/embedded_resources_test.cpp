#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "net/embedded_resources.h"

namespace {

TEST(EmbeddedResources, TableIsSortedAndMatchesTheFilesOnDisk) {
  for (unsigned i = 0; i < kEmbeddedResourceCount; ++i) {
    const EmbeddedResource& resource = kEmbeddedResources[i];
    ASSERT_NE(resource.name, nullptr);
    if (i > 0) {
      EXPECT_LT(std::strcmp(kEmbeddedResources[i - 1].name, resource.name), 0);
    }
    std::ifstream in(std::string(LORVASIL_SOURCE_DIR) + "/resources/" + resource.name,
                     std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), resource.size) << resource.name;
    EXPECT_EQ(std::memcmp(bytes.data(), resource.data, resource.size), 0) << resource.name;
    EXPECT_EQ(resource.data[resource.size], 0) << resource.name;
    EXPECT_EQ(FindEmbeddedResource(resource.name), &resource);
  }
  EXPECT_EQ(kEmbeddedResources[kEmbeddedResourceCount].name, nullptr);
  EXPECT_EQ(FindEmbeddedResource("no-such-resource.html"), nullptr);
  EXPECT_EQ(FindEmbeddedResource(nullptr), nullptr);
}

}  // namespace
