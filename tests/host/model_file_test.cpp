// The model file reader against the table of model files both readers are
// held to (tests/models/cases.json), the values of a field's bit patterns,
// and the search path's order.
#include "files/model_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace prncfg::host::files {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

const std::string kCases = PRNCFG_MODEL_CASES_DIR;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A case's text: the base with "top" merged and "fields" replaced, a whole
// "model", or a file of the cases' folder.
std::string CaseText(const ordered_json& base, const ordered_json& c) {
  if (c.contains("file")) return Slurp(kCases + "/" + c["file"].get<std::string>());
  if (c.contains("model")) return c["model"].dump();
  ordered_json doc = base;
  if (c.contains("top")) {
    for (const auto& item : c["top"].items()) {
      if (item.value().is_null()) {
        doc.erase(item.key());
      } else {
        doc[item.key()] = item.value();
      }
    }
  }
  if (c.contains("fields")) doc["fields"] = c["fields"];
  return doc.dump();
}

TEST(ModelFile, EveryCaseOfTheSharedTable) {
  const auto table = ordered_json::parse(Slurp(kCases + "/cases.json"));
  ASSERT_FALSE(table["cases"].empty());
  for (const auto& c : table["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    Model model;
    const std::string reason = ParseModel(CaseText(table["base"], c), "case.json", model);
    if (c["error"].is_null()) {
      EXPECT_EQ(reason, "");
      EXPECT_FALSE(model.fields.empty());
    } else {
      EXPECT_EQ(reason.rfind("case.json: ", 0), 0u) << reason;
      EXPECT_NE(reason.find(c["error"].get<std::string>()), std::string::npos) << reason;
    }
  }
}

TEST(ModelFile, FieldsReadTheFileInOrderAndSpellTheirPatterns) {
  const auto table = ordered_json::parse(Slurp(kCases + "/cases.json"));
  Model model;
  ASSERT_EQ(ParseModel(table["base"].dump(), "counter-80.json", model), "");
  EXPECT_EQ(model.id, "counter-80");
  ASSERT_EQ(model.fields.size(), 4u);
  const ModelField& width = *model.Find("paperWidth");
  EXPECT_EQ(width.Values(), (std::vector<std::string>{"58 mm", "80 mm"}));
  // bits [2, 1]: the first digit is bit 2.
  const uint8_t bits[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(width.DigitsIn(bits), "01");
  EXPECT_EQ(width.ValueOf("01"), "80 mm");
  EXPECT_EQ(width.ValueOf("10"), "unknown (10)");
  EXPECT_EQ(width.DigitsOf("58 mm"), "00");
  EXPECT_EQ(width.DigitsOf("58 MM"), std::nullopt);
  const ModelField& buzzer = *model.Find("buzzer");  // "on": "0"
  EXPECT_EQ(buzzer.ValueOf("0"), "on");
  EXPECT_EQ(buzzer.DigitsOf("off"), "1");
  EXPECT_TRUE(model.Find("factoryMode")->readOnly);
  EXPECT_EQ(model.Find("autoCut")->defaultValue, "on");
}

TEST(ModelFile, TheChoicesKeepTheFilesOrder) {
  Model model;
  ASSERT_EQ(ParseModel(Slurp(kCases + "/eight-bits.json"), "eight.json", model), "");
  const auto values = model.fields[0].Values();
  ASSERT_EQ(values.size(), 256u);
  EXPECT_EQ(values[2], "p2");
  EXPECT_EQ(values[10], "p10");  // sorted, it would follow p1
}

class ModelSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("prncfg-model-search-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "first");
    fs::create_directories(root_ / "second");
    fs::create_directories(root_ / "config/prncfg/models");
    ::setenv("PRNCFG_MODEL_PATH",
             ((root_ / "first").string() + "::" + (root_ / "second").string()).c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("PRNCFG_MODEL_PATH");
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root_);
  }
  void Write(const std::string& folder, const std::string& name, const std::string& id,
             const std::string& title) {
    std::ofstream(root_ / folder / name)
        << R"({"format": "prncfg-model", "version": 1, "model": ")" << id << R"(", "name": ")"
        << title << R"(", "fields": [{"name": "a", "label": "A", "switch": 1, "bits": [1]}]})";
  }
  fs::path root_;
};

TEST_F(ModelSearch, TheFirstFolderOfTheIdWinsAndTheTreesOwnComeLast) {
  Write("second", "shop.json", "shop", "from the second");
  Write("first", "shop.json", "shop", "from the first");
  Write("config/prncfg/models", "shop.json", "shop", "from the user's folder");
  Write("config/prncfg/models", "mine.json", "mine", "the user's");
  const auto folders = ModelFolders();
  ASSERT_GE(folders.size(), 3u);
  EXPECT_EQ(folders[0], (root_ / "first").string());  // the empty entry names nothing
  EXPECT_EQ(folders[1], (root_ / "second").string());
  EXPECT_EQ(folders[2], (root_ / "config/prncfg/models").string());
  EXPECT_EQ(folders.back(), PRNCFG_SOURCE_MODELS_DIR);

  Model model;
  ASSERT_EQ(LoadModel("shop", model), "");
  EXPECT_EQ(model.name, "from the first");
  ASSERT_EQ(LoadModel("mine", model), "");
  EXPECT_EQ(model.name, "the user's");
  ASSERT_EQ(LoadModel("virtual", model), "");  // the tree's own
  EXPECT_EQ(model.file, std::string(PRNCFG_SOURCE_MODELS_DIR) + "/virtual.json");

  const ModelCatalog catalog = FindAllModels();
  std::vector<std::string> names;
  for (const auto& found : catalog.models) names.push_back(found.id + ": " + found.name);
  EXPECT_EQ(std::count(names.begin(), names.end(), "shop: from the first"), 1);
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.rfind("shop:", 0) == 0; }),
            1);
  EXPECT_NE(std::find(names.begin(), names.end(), "mine: the user's"), names.end());
}

TEST_F(ModelSearch, ABrokenOrMisnamedFileIsRefusedAndHidesNoOther) {
  Write("first", "copy.json", "shop", "Misnamed");
  std::ofstream(root_ / "first" / "broken.json") << "{";
  Write("second", "good.json", "good", "Good");
  const ModelCatalog catalog = FindAllModels();
  ASSERT_EQ(catalog.refused.size(), 2u);
  EXPECT_NE(catalog.refused[0].reason.find("broken.json: the file is not valid JSON"),
            std::string::npos);
  EXPECT_NE(
      catalog.refused[1].reason.find("its model is \"shop\", but its file name says \"copy\""),
      std::string::npos);
  EXPECT_TRUE(std::any_of(catalog.models.begin(), catalog.models.end(),
                          [](const Model& m) { return m.id == "good"; }));

  Model model;
  // A broken first match is an error, not passed over for a later folder.
  std::ofstream(root_ / "first" / "good.json") << "[]";
  EXPECT_NE(LoadModel("good", model).find("good.json: the model must be a JSON object"),
            std::string::npos);
  EXPECT_NE(LoadModel("nothing", model).find("no model \"nothing\" is in the model folders ("),
            std::string::npos);
  // A value with a slash or ending in .json is a file, not an id.
  EXPECT_EQ(LoadModel((root_ / "second" / "good.json").string(), model), "");
  EXPECT_EQ(model.id, "good");
}

}  // namespace
}  // namespace prncfg::host::files
