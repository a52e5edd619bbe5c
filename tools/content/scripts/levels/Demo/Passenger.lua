-- A passenger waiting on the ride line: a character with a ragdoll
-- animation manager. When the bike reaches it, its ragdoll climbs on behind
-- the rider and holds on; two seconds later it lets go, back at its stop.
-- When the mission names a spawner in PassengerParcel, the passenger's parcel
-- is spawned as it climbs on and taken away again as it lets go.
function InitPassenger()
  PassengerCharacter = Object.LoadCharacter("Pedestrians/Man")
  PassengerWave = Anim.LoadAnimation("Animations/Script/wave.bac") or -1
end

function CreatePassenger(object)
  return coroutine.create(function(me)
    Object.SetCharacter(me, PassengerCharacter)
    Object.CreateRagdollAnimationManager(me, 3)
    if PassengerWave >= 0 then
      Object.PlayAnimationLooped(me, PassengerWave)
    end
    Object.CreateSphereTouchfield(me, 0, 0, 0, 4)
    Object.UpdateOnSphereVehicleTouchfield(me, true)
    local riding = false
    while true do
      local time, code = coroutine.yield()
      if code == 10 and not riding then
        riding = true
        Object.UpdateOnSphereVehicleTouchfield(me, false)
        Object.CreateRagdoll(me)
        Object.AttachRagdollPassenger(me, PassengerWave)
        print("Passenger: on the back of player " .. Object.GetLastTouchfieldDriver(me) .. "'s bike")
        if PassengerParcel then
          TriggerMapEntity(PassengerParcel)
        end
        Object.SetUpdateRate(me, 2.0)
      elseif code == 0 and riding then
        Object.SetUpdateRate(me, 0)
        Object.DetachRagdollPassenger(me)
        print("Passenger: let go")
        if PassengerParcel then
          ResetMapEntity(PassengerParcel)
        end
      end
    end
  end)
end
