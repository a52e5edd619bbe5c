// DelegateHolder: the owner of at most one event callback (an object and one
// of its member functions) that pickups, smashers and scripted objects
// notify with small event codes: 2 first touched or collected, 3 smashed or
// shut down, 4 the last event, after which the delegate is freed.
//
// Rules:
// - Event 4 is always the last notification a delegate receives: the
//   destructor, Fire(4), Release and a second Bind all end the delegate held
//   with it. The holder is emptied before that last call, so the callee may
//   bind, fire or release the holder again without meeting its own delegate.
// - Bind allocates; a failed allocation leaves the holder empty.
// - Main thread only.
#pragma once

#include <cstdint>
#include <new>

inline constexpr int32_t kDelegateEventTouched = 2;
inline constexpr int32_t kDelegateEventSmashed = 3;
inline constexpr int32_t kDelegateEventLast = 4;

// A callback notified with an event code.
class EventDelegate {
 public:
  virtual ~EventDelegate() = default;
  virtual void Invoke(int32_t event) = 0;
};

// The delegate of one object and one of its member functions.
template <typename T>
class MemberEventDelegate final : public EventDelegate {
 public:
  using Method = void (T::*)(int32_t event);
  MemberEventDelegate(T* object, Method method) : mpObject(object), mMethod(method) {}
  void Invoke(int32_t event) override { (mpObject->*mMethod)(event); }

 private:
  T* mpObject;
  Method mMethod;
};

// The interface the holder fills, in slot order.
class EventDelegateOwner {
 public:
  virtual ~EventDelegateOwner() = default;
  virtual void Fire(int32_t event) = 0;
  virtual void Release() = 0;
};

class DelegateHolder : public EventDelegateOwner {
 public:
  DelegateHolder() = default;
  DelegateHolder(const DelegateHolder&) = delete;
  DelegateHolder& operator=(const DelegateHolder&) = delete;

  // Notifies a held delegate with event 4 and frees it.
  ~DelegateHolder() override;
  // Notifies a held delegate; event 4 also frees it.
  void Fire(int32_t event) override;
  // Empties the holder, then notifies the delegate with event 4 and frees it.
  void Release() override;

  // Holds a new delegate for the object's member function; one held before
  // is released first. False (and an empty holder) when memory runs out.
  template <typename T>
  bool Bind(T* object, typename MemberEventDelegate<T>::Method method) {
    Release();
    mpDelegate = new (std::nothrow) MemberEventDelegate<T>(object, method);
    return mpDelegate != nullptr;
  }
  bool IsBound() const { return mpDelegate != nullptr; }

 private:
  EventDelegate* mpDelegate = nullptr;
};
