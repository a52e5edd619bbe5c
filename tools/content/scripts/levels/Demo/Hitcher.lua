-- The hitcher beside the road: a character with a ragdoll animation
-- manager that waves. When the bike comes near, the ragdoll is towed on a
-- rope behind it; three seconds later it is let go.
function InitHitcher()
  HitcherCharacter = Object.LoadCharacter("Pedestrians/Man")
  HitcherWave = Anim.LoadAnimation("Animations/Script/wave.bac") or -1
end

function CreateHitcher(object)
  return coroutine.create(function(me)
    Object.SetCharacter(me, HitcherCharacter)
    Object.CreateRagdollAnimationManager(me, 3)
    if HitcherWave >= 0 then
      Object.PlayAnimationLooped(me, HitcherWave)
    end
    Object.CreateSphereTouchfield(me, 0, 0, 0, 6)
    Object.UpdateOnSphereTouchfield(me, true)
    local towed = false
    while true do
      local time, code = coroutine.yield()
      if code == 1 and not towed then
        towed = true
        Object.UpdateOnSphereTouchfield(me, false)
        Object.CreateRagdoll(me)
        Object.CreateRopeForRagdoll(me)
        Object.AttachRagdollWithRope(me, HitcherWave)
        print("Hitcher: on the rope behind player " .. Object.GetLastTouchfieldDriver(me))
        Object.SetUpdateRate(me, 3.0)
      elseif code == 0 and towed then
        Object.SetUpdateRate(me, 0)
        Object.DetachRagdoll(me)
        print("Hitcher: let go")
      end
    end
  end)
end
