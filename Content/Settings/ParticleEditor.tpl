<Root FileVersion="1.0000000">
  <ParticleSystem Name="SmokePlume" MaxParticles="90">
    <Behaviour Name="cBehaviourEmissionRate" EmissionRate="12"/><Behaviour Name="cBehaviourMomentum"/><Behaviour Name="cBehaviourExpandFromCentre"/><Behaviour Name="cBehaviourLifetime"/><Behaviour Name="cBehaviourColourFade"/><Behaviour Name="cBehaviourFadeInOut"/>
    <Renderer Name="cRendererSimpleFaceme"><ParticleInfo Texture="Particles\particles" Box="Smoke"/></Renderer>
    <Initialiser Name="cInitialiserSquareRandF32" ValueName="Life" MinValue="3" MaxValue="4"/><Initialiser Name="cInitialiserFixF32" ValueName="FadeInTime" Value="0.3"/><Initialiser Name="cInitialiserFixF32" ValueName="FadeOutTime" Value="1.5"/><Initialiser Name="cInitialiserFixF32" ValueName="Width" Value="0.8"/><Initialiser Name="cInitialiserFixF32" ValueName="Height" Value="0.8"/><Initialiser Name="cInitialiserFixF32" ValueName="ExpandRate" Value="0.5"/><Initialiser Name="cInitialiserSquareRandVector3" ValueName="Position"><MinValue X="-0.3" Y="0" Z="-0.3"/><MaxValue X="0.3" Y="0.2" Z="0.3"/></Initialiser><Initialiser Name="cInitialiserSquareRandVector3" ValueName="Velocity"><MinValue X="-0.2" Y="1.2" Z="-0.2"/><MaxValue X="0.2" Y="2" Z="0.2"/></Initialiser><Initialiser Name="cInitialiserFixARGB" ValueName="Colour"><Value R="0.35" G="0.35" B="0.35" A="0.9"/></Initialiser><Initialiser Name="cInitialiserFixARGB" ValueName="FinalColour"><Value R="0.6" G="0.6" B="0.6" A="0"/></Initialiser>
  </ParticleSystem>
  <ParticleSystem Name="SparkFountain" MaxParticles="120">
    <Behaviour Name="cBehaviourEmissionRate" EmissionRate="60"/><Behaviour Name="cBehaviourStreak"/><Behaviour Name="cBehaviourGravity"/><Behaviour Name="cBehaviourLifetime"/><Behaviour Name="cBehaviourColourFade"/>
    <Renderer Name="cRendererSparkStreak" BlendMode="2"><ParticleInfo Texture="Particles\particles" Box="Spark"/></Renderer>
    <Initialiser Name="cInitialiserSquareRandF32" ValueName="Life" MinValue="0.8" MaxValue="1.2"/><Initialiser Name="cInitialiserFixF32" ValueName="Width" Value="0.2"/><Initialiser Name="cInitialiserFixVector3" ValueName="Position"><Value X="0" Y="0" Z="0"/></Initialiser><Initialiser Name="cInitialiserSquareRandVector3" ValueName="Velocity"><MinValue X="-1.2" Y="7" Z="-1.2"/><MaxValue X="1.2" Y="9" Z="1.2"/></Initialiser><Initialiser Name="cInitialiserFixARGB" ValueName="Colour"><Value R="1" G="0.9" B="0.5" A="1"/></Initialiser><Initialiser Name="cInitialiserFixARGB" ValueName="FinalColour"><Value R="1" G="0.3" B="0" A="0"/></Initialiser>
  </ParticleSystem>
  <ParticleSystem Name="CrashSmoke" MaxParticles="120">
    <Behaviour Name="cBehaviourMomentum"/><Behaviour Name="cBehaviourLifetime"/><Behaviour Name="cBehaviourColourFade"/>
    <Renderer Name="cRendererSimpleFaceme"><ParticleInfo Texture="Particles\particles" Box="Smoke"/></Renderer>
    <Initialiser Name="cInitialiserSquareRandF32" ValueName="Life" MinValue="2" MaxValue="3"/><Initialiser Name="cInitialiserFixF32" ValueName="Width" Value="0.6"/><Initialiser Name="cInitialiserFixF32" ValueName="Height" Value="0.6"/><Initialiser Name="cInitialiserSquareRandVector3" ValueName="Velocity"><MinValue X="-0.3" Y="0.5" Z="-0.3"/><MaxValue X="0.3" Y="1.2" Z="0.3"/></Initialiser><Initialiser Name="cInitialiserFixARGB" ValueName="Colour"><Value R="0.3" G="0.3" B="0.3" A="0.8"/></Initialiser><Initialiser Name="cInitialiserFixF32" ValueName="Fade" Value="1"/>
  </ParticleSystem>
  <ParticleSystem Name="INVALID" MaxParticles="0">
  </ParticleSystem>
</Root>
