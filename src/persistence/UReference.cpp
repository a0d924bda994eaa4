/*
 * Implements counted references: each TReference registers itself in its target's References list,
 * and an object is disposed when a reference leaves it and that list becomes empty. TReferenceList
 * owns its references and hands out their targets. GUIDs come from one process-wide 64-bit
 * Mersenne Twister, and TCacheable copies its common fields to and from a memento.
 */
#include "persistence/UReference.h"

#include <algorithm>
#include <limits>
#include <random>

#include "persistence/UMemento.h"
#include "platform/Clock.h"

namespace halvyn {

void TReferenceable::Dispose() {
  for (TReference* reference : FReferences)
    reference->FTarget = nullptr;
  FReferences.clear();
  // This runs only after every reference has been cleared, so no reference is left pointing at
  // freed memory; nothing may touch the object after this line.
  delete this;
}

void TReferenceable::ReplaceWith(TReferenceable* other) {
  if (other == this)
    return;
  // Swapping the list out first leaves this object with no references, and the move does not
  // dispose it.
  std::vector<TReference*> moving;
  moving.swap(FReferences);
  // The moved references are appended to other's list after any it already had, keeping their old
  // order.
  for (TReference* reference : moving) {
    reference->FTarget = other;
    if (other)
      other->FReferences.push_back(reference);
  }
}

TReference::TReference(TReferenceable* target) {
  if (target)
    SetTarget(target);
}

TReference::~TReference() { SetTarget(nullptr); }

void TReference::SetTarget(TReferenceable* object) {
  if (object)
    object->FReferences.push_back(this);
  TReferenceable* old = FTarget;
  if (old) {
    auto& list = old->FReferences;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
      list.erase(it);
    // Point at the new target before a dispose of the old one can look at us.
    FTarget = object;
    if (list.empty())
      old->Dispose();
  }
  FTarget = object;
}

TReferenceList::~TReferenceList() { Clear(false); }

TReferenceable* TReferenceList::ItemAt(int i) const {
  if (i < 0 || i >= Count())
    return nullptr;
  return FEntries[static_cast<size_t>(i)]->Target();
}

int TReferenceList::IndexOf(const TReferenceable* object) const {
  if (!object)
    return -1;
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i]->Target() == object)
      return static_cast<int>(i);
  return -1;
}

int TReferenceList::Add(TReferenceable* object) {
  const int present = IndexOf(object);
  // A present object is not added twice: Add returns its old index and leaves the count unchanged.
  if (present >= 0)
    return present;
  FEntries.push_back(std::make_unique<TReference>(object));
  return Count() - 1;
}

void TReferenceList::Remove(TReferenceable* object) { Delete(IndexOf(object)); }

void TReferenceList::Delete(int i) {
  if (i < 0 || i >= Count())
    return;
  // Take the entry out of the list before letting go, so that a dispose it
  // triggers sees a consistent list.
  std::unique_ptr<TReference> entry = std::move(FEntries[static_cast<size_t>(i)]);
  FEntries.erase(FEntries.begin() + i);
  entry.reset();
}

void TReferenceList::Clear(bool disposeTargets) {
  // Swapping the entries out first leaves the list empty while targets are disposed, so a dispose
  // that reaches back into this list finds nothing to free twice.
  std::vector<std::unique_ptr<TReference>> entries;
  entries.swap(FEntries);
  for (auto& entry : entries) {
    // Disposing first empties the reference, so the reset that follows detaches nothing and cannot
    // dispose again.
    if (disposeTargets && entry->Target())
      entry->Target()->Dispose();
    entry.reset();
  }
}

void TReferenceList::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
    return;
  auto entry = std::move(FEntries[static_cast<size_t>(from)]);
  FEntries.erase(FEntries.begin() + from);
  // After the erase, to indexes the shortened list; moving 0 to 2 in A B C gives B C A.
  FEntries.insert(FEntries.begin() + to, std::move(entry));
}

void TReferenceList::Exchange(int a, int b) {
  if (a < 0 || a >= Count() || b < 0 || b >= Count())
    return;
  std::swap(FEntries[static_cast<size_t>(a)], FEntries[static_cast<size_t>(b)]);
}

void TReferenceList::Insert(int index, TReferenceable* object) {
  if (index < 0)
    index = 0;
  if (index > Count())
    index = Count();
  FEntries.insert(FEntries.begin() + index, std::make_unique<TReference>(object));
}

namespace {
std::mt19937_64& Generator() {
  // Seeded once from the tick count on first use; SeedGUIDGenerator reseeds this same generator.
  static std::mt19937_64 generator(TickCountMs());
  return generator;
}
} // namespace

int64_t NewGUID() {
  std::uniform_int_distribution<int64_t> uniform(0, std::numeric_limits<int64_t>::max() - 1);
  return uniform(Generator());
}

void SeedGUIDGenerator(uint64_t seed) { Generator().seed(seed); }

TCacheable::TCacheable() : GUID(NewGUID()), Updated(NowDateTime()) {}

void TCacheable::SaveToMemento(TMemento& memento) {
  memento.Name = Name;
  memento.Active = Active;
  memento.Updated = Updated;
  memento.Kind = ClassName();
}

void TCacheable::LoadFromMemento(TMemento& memento) {
  Name = memento.Name;
  Active = memento.Active;
  Updated = memento.Updated;
}

} // namespace halvyn
