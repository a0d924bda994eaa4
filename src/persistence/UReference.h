// Counted references between shared objects, and TCacheable, the base of every
// stored object.
//
// Counting rules:
//  1. An object's count is the length of its References list. It is disposed
//     when a reference leaves it and the list becomes empty, never merely
//     because the count is zero: a new object lives unreferenced until a
//     reference attaches and later lets go. Code that creates an object and
//     never attaches a reference disposes it itself.
//  2. Dispose() ends an object. Nothing deletes a TReferenceable directly (the
//     destructor is protected). Overrides release what their class holds and
//     end by calling the inherited Dispose.
//  3. Disposing an object that still has references points those references at
//     nothing; the references themselves live on with their holders.
//  4. TReference::SetTarget first attaches to the new target, then detaches from
//     the old one (disposing it when that was its last reference), so setting
//     the same target again never disposes it.
//
// Single-threaded: everything here runs on the user interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvyn {

class TReference;
class TMemento;

class TReferenceable {
public:
  TReferenceable() = default;
  TReferenceable(const TReferenceable&) = delete;
  TReferenceable& operator=(const TReferenceable&) = delete;

  virtual void Dispose();
  // Moves every reference of this object to other (or empties them for
  // nullptr), keeping their order; this object is left with none.
  void ReplaceWith(TReferenceable* other);

  int ReferenceCount() const { return static_cast<int>(FReferences.size()); }
  const std::vector<TReference*>& References() const { return FReferences; }

  // The class name; for stored classes it is the Kind column's value.
  virtual std::string ClassName() const { return "TReferenceable"; }

protected:
  virtual ~TReferenceable() = default;

private:
  friend class TReference;
  std::vector<TReference*> FReferences;
};

class TReference {
public:
  explicit TReference(TReferenceable* target = nullptr);
  // Letting go: SetTarget(nullptr).
  virtual ~TReference();
  TReference(const TReference&) = delete;
  TReference& operator=(const TReference&) = delete;

  void SetTarget(TReferenceable* object);
  TReferenceable* Target() const { return FTarget; }
  template <class T> T* As() const { return dynamic_cast<T*>(FTarget); }

private:
  friend class TReferenceable;
  TReferenceable* FTarget = nullptr;
};

// A reference that also carries the GUID of a stored object, kept even when it
// has no target (search results carry only GUID and name).
class TDBRef : public TReference {
public:
  TDBRef(TReferenceable* target, int64_t guid) : TReference(target), GUID(guid) {}
  int64_t GUID;
};

// A typed holder: a reference that only ever targets a T.
template <class T> class TRef : public TReference {
public:
  explicit TRef(T* target = nullptr) : TReference(target) {}
  void Set(T* object) { SetTarget(object); }
  T* Get() const { return static_cast<T*>(Target()); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Target() != nullptr; }
};

// An ordered list of references that it owns; seen from outside as their targets.
class TReferenceList {
public:
  TReferenceList() = default;
  // Lets go of every entry, as Clear(false).
  ~TReferenceList();
  TReferenceList(const TReferenceList&) = delete;
  TReferenceList& operator=(const TReferenceList&) = delete;

  int Count() const { return static_cast<int>(FEntries.size()); }
  // The target of entry i, or nullptr outside the range.
  TReferenceable* ItemAt(int i) const;
  // -1 for nullptr and for absent objects.
  int IndexOf(const TReferenceable* object) const;
  // Appends a reference unless the object is present; answers its index.
  // nullptr appends an entry without a target.
  int Add(TReferenceable* object);
  // Frees the object's entry (disposing it when that was its last reference).
  void Remove(TReferenceable* object);
  // Frees every entry in order; with disposeTargets, each target is disposed
  // first, so references held elsewhere to it then show nothing.
  void Clear(bool disposeTargets);
  // Moves entry from to position to (both within range); used by lists whose order matters.
  void Move(int from, int to);
  // Exchanges two entries (both within range).
  void Exchange(int a, int b);
  // Inserts a reference at index (0..Count), even if the object is present.
  void Insert(int index, TReferenceable* object);
  // Frees entry i (nothing outside the range).
  void Delete(int i);

private:
  std::vector<std::unique_ptr<TReference>> FEntries;
};

// A pseudo-random GUID, uniform over 0 <= r < 2^63 - 1.
int64_t NewGUID();
// Seeds the GUID generator; the system object does this once at start-up.
void SeedGUIDGenerator(uint64_t seed);

class TCacheable : public TReferenceable {
public:
  TCacheable();

  int64_t GUID;
  std::string Name = "New Cacheable";
  bool Active = true;
  // Days since 30 December 1899, the fraction being the local time of day.
  double Updated;

  // Sets Name, Active, Updated and Kind (the class name).
  virtual void SaveToMemento(TMemento& memento);
  // Reads Name, Active and Updated; GUID is set by the database before, Kind is not read.
  virtual void LoadFromMemento(TMemento& memento);

  // The stored objects this one needs wherever it is shown (a design, its
  // font styles, its background medium), one level deep; whoever carries the
  // object elsewhere (a service file) walks them. None by default.
  virtual void CollectDependencies(std::vector<TCacheable*>& objects) const {}
  // The names of the media-folder files this object needs. None by default.
  virtual void CollectMediaFiles(std::vector<std::string>& names) const {}

  std::string ClassName() const override { return "TCacheable"; }
};

} // namespace halvyn
