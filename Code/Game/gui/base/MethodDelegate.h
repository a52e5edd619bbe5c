// MethodDelegate: a callback bound to an object and one of its member
// functions, called through one virtual operation with the caller's arguments
// passed on unchanged. The HUD, the viewport and pages hand these to event
// sources and keep them: the owner makes a delegate with new and deletes it;
// a delegate owns nothing.
//
//   MethodDelegate<void(uint32_t, int32_t)>* d = MakeDelegate(hud, &Hud::OnSessionEvent);
//   d->Invoke(7, 2);
#pragma once

#include <new>

template <typename Signature>
class MethodDelegate;

template <typename Result, typename... Args>
class MethodDelegate<Result(Args...)> {
 public:
  virtual ~MethodDelegate() = default;
  virtual Result Invoke(Args... args) = 0;
};

// The delegate of one class. The member-function pointer carries whatever
// adjustment the object pointer needs for the call.
template <typename Class, typename Result, typename... Args>
class cBoundMethod : public MethodDelegate<Result(Args...)> {
 public:
  using Method = Result (Class::*)(Args...);

  cBoundMethod(Class* object, Method method) : mpObject(object), mpMethod(method) {}
  Result Invoke(Args... args) override { return (mpObject->*mpMethod)(args...); }

  Class* GetObject() const { return mpObject; }

 private:
  Class* mpObject;
  Method mpMethod;
};

// A new delegate (null when memory runs out); the caller deletes it.
template <typename Class, typename Result, typename... Args>
MethodDelegate<Result(Args...)>* MakeDelegate(Class* object, Result (Class::*method)(Args...)) {
  return new (std::nothrow) cBoundMethod<Class, Result, Args...>(object, method);
}
