// The asset set: owns every loaded content asset (tuning records, observable value assets...)
// by name for as long as it lives; everything else holds non-owning pointers to them.
// May include the engine; never game/.
// State: the game keeps one set for the whole process (AssetSet::Main()); tests make their own.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/log/log.h"

namespace engine {

class AssetSet {
 public:
  AssetSet() = default;
  AssetSet(const AssetSet&) = delete;
  AssetSet& operator=(const AssetSet&) = delete;
  ~AssetSet();

  // The process-wide set of the game.
  static AssetSet& Main();

  // Takes ownership and returns the stored asset. A name that is already taken keeps its
  // asset (others may point at it): the new one is dropped, an error logged, null returned.
  template <class T>
  T* Add(std::string name, std::unique_ptr<T> asset) {
    if (!asset) {
      log::Error("Asset '{}' was added without an object", name);
      return nullptr;
    }
    T* raw = asset.get();
    if (!Insert(std::move(name), typeid(T), raw, [](void* p) { delete static_cast<T*>(p); })) {
      return nullptr;  // `asset` still owns it and deletes it here
    }
    asset.release();
    return raw;
  }

  // The asset of that name and type; null with an error naming the asset when it is missing
  // or has another type.
  template <class T>
  T* Get(std::string_view name) const {
    return static_cast<T*>(Lookup(name, typeid(T), true));
  }
  // As Get, but silent when missing.
  template <class T>
  T* Find(std::string_view name) const {
    return static_cast<T*>(Lookup(name, typeid(T), false));
  }

  bool Has(std::string_view name) const { return entries_.find(name) != entries_.end(); }
  size_t Count() const { return entries_.size(); }
  std::vector<std::string> Names() const;
  // Deletes every asset, newest first.
  void Clear();

 private:
  struct Entry {
    std::type_index type;
    void* object;
    void (*destroy)(void*);
    size_t order;
  };
  bool Insert(std::string name, std::type_index type, void* object, void (*destroy)(void*));
  void* Lookup(std::string_view name, std::type_index type, bool report) const;

  std::map<std::string, Entry, std::less<>> entries_;
  size_t nextOrder_ = 0;
};

// A readable type name for messages ("Variables" rather than "8Variables").
std::string ReadableTypeName(std::type_index type);

}  // namespace engine
