// Checking the template names content gives against the recipes the program has, with the one
// list of templates that later parts of the game will bring. A name on the list is reported as
// a note ("not built yet"); a name on the list that has a recipe is an error, so the list only
// shrinks as those parts land and nothing unresolved hides.
// May include the engine; never game/ above core. State: the list, constant but for a test's
// scoped addition.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/content/content_reader.h"
#include "engine/content/content_types.h"

// The listed recipe names that have no recipe yet.
bool IsNotBuiltYet(std::string_view recipe);

// Run once every module has registered its recipes: an unknown recipe is an error, a listed
// one a note.
void CheckTemplateRef(const engine::TemplateRef& ref, const std::string& file, const std::string& path,
                      engine::ContentErrors& errors);

// Adds names to the list for its own lifetime, so tests can show the list's rules while every
// shipped template is built.
class ScopedNotBuiltYet {
 public:
  explicit ScopedNotBuiltYet(std::vector<std::string> names);
  ~ScopedNotBuiltYet();
  ScopedNotBuiltYet(const ScopedNotBuiltYet&) = delete;
  ScopedNotBuiltYet& operator=(const ScopedNotBuiltYet&) = delete;

 private:
  std::vector<std::string> names_;
};
