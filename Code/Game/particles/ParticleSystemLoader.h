// ParticleSystemLoader: reads a particle description file and registers each
// finished system with the current ParticleManager.
//
// The file: a root "Root" (FileVersion 1.0) holding "ParticleSystem"
// elements with "Name" and "MaxParticles"; each holds one or more
// "Behaviour" elements, exactly one "Renderer" and any number of
// "Initialiser" elements, each naming its class in "Name" and carrying that
// class's keys.
//
// Rules:
// - A system named "INVALID", or with MaxParticles of 0 or less, ends the
//   file: it and every later system are ignored.
// - A system is dropped (and loading goes on) when a list fails: a missing
//   "Behaviour" or "Renderer" element, a second "Renderer", a class that is
//   not registered, or a part whose Read fails. Behaviour and Initialiser
//   elements create only behaviours, initialisers and modifiers, a Renderer
//   element only a renderer; a system left without a renderer, or whose pool
//   cannot be allocated, is dropped with a message.
// - One loader at a time, reached through GetInstance; the pointer is set by
//   the constructor and cleared by the destructor only when it points to
//   that loader. Constructing a loader also makes sure the particle classes
//   are registered.
// - Main thread only.
#pragma once

#include <cstdint>

class cParticleSystem;
class cSerialiser;

class ParticleSystemLoader {
 public:
  // Frames of one renderer element, and the names read from a file.
  static constexpr int kSystemNameBytes = 128;
  static constexpr int kClassNameBytes = 128;

  ParticleSystemLoader();
  virtual ~ParticleSystemLoader();
  ParticleSystemLoader(const ParticleSystemLoader&) = delete;
  ParticleSystemLoader& operator=(const ParticleSystemLoader&) = delete;

  static ParticleSystemLoader* GetInstance();

  // Hands the system to the current manager (deleted when there is none).
  virtual bool Register(const char* name, cParticleSystem* system);

  // Reads every system of the serialiser's file; the result of its Close.
  // The caller has made the serialiser over the open file and masks the
  // reports of missing keys (report mask 8).
  bool Load(cSerialiser* serialiser);
  // Opens fileName through the file systems and loads it as the game's
  // owners do (XML, text log, version 1.0, missing keys silent). False, with
  // a message, when the file cannot be opened; then nothing is read.
  bool LoadFile(const char* fileName);

  // The lists of the current "ParticleSystem" element.
  static bool ReadBehaviours(cParticleSystem* system, cSerialiser* serialiser);
  static bool ReadRenderer(cParticleSystem* system, cSerialiser* serialiser);
  static bool ReadInitialisers(cParticleSystem* system, cSerialiser* serialiser);
};

// Registers the 35 particle classes with DynamicCreateManager (done before
// main; repeated calls do nothing). The number registered by this program.
int32_t RegisterParticleClasses();
// Every registered particle class name, for tools and tests.
int32_t GetParticleClassCount();
const char* GetParticleClassName(int32_t index);
