/*
 * Fills an asset set with one default-valued object per row of the shared value table, passing
 * over names already present.
 */
#include "game/core/shared_values.h"

#include <memory>

namespace {

template <class T>
void AddValue(engine::AssetSet& assets, ValueAsset<T> value) {
  if (!assets.Has(value.name)) assets.Add(value.name, std::make_unique<T>(typename T::ValueType{}, value.name));
}

}  // namespace

void AddSharedValues(engine::AssetSet& assets) {
#define BR_ADD_SHARED_VALUE(id, type) AddValue(assets, SharedValue::id);
  BR_SHARED_VALUES(BR_ADD_SHARED_VALUE)
#undef BR_ADD_SHARED_VALUE
}
