<GameFile>
  <PropertyGroup Version="2.3.3.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="20" Speed="0.0000">
       Button <Timeline ActionTag="7" Property="Alpha">
          <IntFrame FrameIndTextBMFontue="9" />
        </Timeline>
      </Animation>:
      <ObjectData Name="nestedRoot" ctype="Gldren>
          <AbstractNodeData Name="innerSprite" ctype="SpriteObjectData">
            <Size X="20" Y="20" />
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000" />
            <Poioitsn X="0" Y="0" />
            <FileData Type="Normal" Path="blue.png" Plist="" />
          </AbstractNodeData>
        </ChildrenameNodeObjectData     <Children />
    </ObjectData>
  </Content></GameFile>
