<GameFile>
  <PropertyGroup Name="scene" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="60" Speed="1.0000">
        <Timeline ActionTag="1" Property="Position">
          <PointFrame FrameIndex="0" X="0.0000" Y="80.0000" />
          <PointFrame FrameIndex="60" X="100.0000" Y="80.0000" />
        </Timeline>
        <Timeline ActionTag="1" Property="CColor">
          <ColorFrame FrameIndex="0">
            <Color A="255" R="255" G="255" B="255" />
          </ColorFrame>
          <ColorFrame FrameIndex="60">
            <Color A="255" R="0" G="0" B="0" />
          </ColorFrame>
        </Timeline>
        <Timeline ActionTag="2" Property="Scale">
          <ScaleFrame FrameIndex="0" X="1.0000" Y="1.0000" />
          <ScaleFrame FrameIndex="10" X="2.0000" Y="3.0000" />
        </Timeline>
        <Timeline ActionTag="2" Property="RotationSkew">
          <ScaleFrame FrameIndex="0" X="0.0000" Y="0.0000" />
          <ScaleFrame FrameIndex="10" X="30.0000" Y="60.0000" />
        </Timeline>
        <Timeline ActionTag="2" Property="Alpha">
          <IntFrame FrameIndex="0" Value="300" />
          <IntFrame FrameIndex="10" Value="0" />
        </Timeline>
        <Timeline ActionTag="2" Property="VisibleForFrame">
          <BoolFrame FrameIndex="0" Value="False" />
          <BoolFrame FrameIndex="20" Value="True" />
        </Timeline>
        <Timeline ActionTag="2" Property="ZOrder">
          <IntFrame FrameIndex="0" Value="5" />
        </Timeline>
        <Timeline ActionTag="2" Property="AnchorPoint">
          <ScaleFrame FrameIndex="0" X="0.2000" Y="0.8000" />
        </Timeline>
        <Timeline ActionTag="2" Property="FrameEvent">
          <EventFrame FrameIndex="5" Value="boom" />
          <EventFrame FrameIndex="30" Value="late" />
        </Timeline>
        <Timeline ActionTag="2" Property="Bogus">
          <ScaleFrame FrameIndex="0" X="1.0000" Y="1.0000" />
        </Timeline>
        <Timeline ActionTag="2">
          <ScaleFrame FrameIndex="0" X="1.0000" Y="1.0000" />
        </Timeline>
        <Timeline ActionTag="4" Property="Position">
          <PointFrame FrameIndex="0" X="0.0000" Y="0.0000" Tween="False" />
          <PointFrame FrameIndex="10" X="100.0000" Y="50.0000" />
        </Timeline>
        <Timeline ActionTag="3" Property="FileData">
          <TextureFrame FrameIndex="0">
            <TextureFile Path="blue.png" Type="Normal" Plist="" />
          </TextureFrame>
          <TextureFrame FrameIndex="10">
            <TextureFile Path="green_cell.png" Type="PlistSubImage" Plist="cells.plist" />
          </TextureFrame>
          <TextureFrame FrameIndex="20">
            <TextureFile Path="nowhere.png" Type="Normal" Plist="" />
          </TextureFrame>
        </Timeline>
      </Animation>
      <AnimationList>
        <AnimationInfo Name="walk" StartIndex="10" EndIndex="20" />
        <AnimationInfo Name="all" StartIndex="0" EndIndex="60" />
      </AnimationList>
      <ObjectData Name="animRoot" ctype="GameNodeObjectData">
        <Size X="240" Y="160" />
        <Children>
          <AbstractNodeData Name="mover" ActionTag="1" ctype="SpriteObjectData">
            <Size X="20" Y="20" />
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000" />
            <Position X="0" Y="80" />
            <FileData Type="Normal" Path="white.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="props" ActionTag="2" ctype="SingleNodeObjectData" />
          <AbstractNodeData Name="stepper" ActionTag="4" ctype="SingleNodeObjectData" />
          <AbstractNodeData Name="textured" ActionTag="3" ctype="SpriteObjectData">
            <Size X="20" Y="20" />
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000" />
            <Position X="200" Y="40" />
            <FileData Type="Normal" Path="red.png" Plist="" />
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
